// Every loadable module is built from its deliverable's static library; this file gives the
// module target a source of its own.
