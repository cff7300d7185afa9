// What the fd layer and the socket layer use of the scheduler pieces. Unlike the core's seam
// (platform/scheduler/pieces_seam.h), these layers read the pieces' records themselves (the
// poll descriptor's waiter words, a wait queue's storage, the kinds' tables), so this header
// includes the pieces' own headers instead of repeating their declarations.
#pragma once

#include "runtime/src/QVThread/src/aio/sock_comm_hooks.h" // SockCommHooks and its records
#include "runtime/src/QVThread/src/schdpoll.h"            // QV_SchdpollAdd, Wait, Ready, Del
#include "runtime/src/QVThread/src/waitqueue.h"           // the direction locks' queues
