// The toolbox runtime: log, strings, start-up, threads, files and the beep.
#pragma once

#include "toolbox/runtime/files.h"
#include "toolbox/runtime/log.h"
#include "toolbox/runtime/sound.h"
#include "toolbox/runtime/startup.h"
#include "toolbox/runtime/strings.h"
#include "toolbox/runtime/threads.h"
