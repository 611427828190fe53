#include "app/program/program.h"

#include "toolbox/runtime/log.h"

namespace {
std::string g_dataFileOverride;
}

void setDataFileOverride(const std::string& path) { g_dataFileOverride = path; }

void MainRoutine() { t_Log("MainRoutine", "started"); }
