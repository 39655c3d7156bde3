// The app library is linked from whole archives of the layers; this unit only gives the shared
// library a source of its own.
