// Compiles only while the scheduler core's seam declares the functions of the scheduler pieces
// exactly as the pieces' own headers do (a C function declared twice must agree). A piece that
// the seam names gets its header included here.
#include "platform/scheduler/pieces_seam.h"
#include "runtime/src/QVThread/src/netpoll.h"
#include "runtime/src/QVThread/src/qvthread_key.h"
#include "runtime/src/QVThread/src/schdpoll.h"
#include "runtime/src/QVThread/src/schmon.h"
