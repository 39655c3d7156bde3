/*
 * Keeps a guarded pointer to the canvas page with its centering callback; centerCanvas runs it
 * only while that page lives.
 */
#include "canvas_page_handle.h"

namespace benchloft {

void CanvasPageHandle::attach(QObject* page, std::function<void()> centerCanvas)
{
    m_page = page;
    m_centerCanvas = std::move(centerCanvas);
}

bool CanvasPageHandle::centerCanvas()
{
    if (m_page.isNull() || !m_centerCanvas)
        return false;
    m_centerCanvas();
    return true;
}

} // namespace benchloft
