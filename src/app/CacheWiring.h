#pragma once
// Gives the buffer initialisation (Tfrm_SvBuf) what it reaches outside capture: the channel's recording mode,
// the worker threads, the database window's status line and client mode, the drive check and the revision's
// removal of a channel's rows.

class TRecorderCore;

void WireBufferInit(TRecorderCore& core);
