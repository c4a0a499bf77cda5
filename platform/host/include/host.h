// The host application's SDK, as the suite's plug-ins see it.
#pragma once

#include <windows.h>

#include "host/box3.h"
#include "host/class_id.h"
#include "host/classdesc.h"
#include "host/custcont.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/ioapi.h"
#include "host/iparamb2.h"
#include "host/iparamm2.h"
#include "host/matrix3.h"
#include "host/object.h"
#include "host/point3.h"
#include "host/ref.h"
#include "host/scene_file.h"
#include "host/texmap.h"
#include "host/time.h"
