// The surface library's code lives in its static parts (engine/, tin/, api/), linked in whole; a shared
// library needs at least one unit of its own.
