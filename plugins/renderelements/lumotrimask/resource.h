// Resource ids of the matte and object-select deliverable.
#pragma once

#define IDS_LIBDESCRIPTION 1
#define IDS_GBUF_ON 13
#define IDS_GBUF_ID 14
#define IDS_ISMATID 19
#define IDS_NORMAL 20
#define IDS_RAW 21
#define IDS_RBUF_ON 22
#define IDS_RBUF_ID 23
#define IDS_BBUF_ON 24
#define IDS_BBUF_ID 25
#define IDD_TRIMASK_ABOUT 117
