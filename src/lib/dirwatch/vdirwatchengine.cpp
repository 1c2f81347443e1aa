// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vdirwatchengine_p.h"

VDirWatchEngine::VDirWatchEngine(VDirWatchEngineClient *client) : m_client(client) { }

VDirWatchEngine::~VDirWatchEngine() = default;

VDirWatchEngineClient::~VDirWatchEngineClient() = default;
