// String ids of the Fast SSS deliverable.
#pragma once

enum {
    IDS_LIBDESCRIPTION = 1,  // the shared entry code reads the description from string 1
};
