// Throwing the exception a native callee left pending on its mutator, once the thread is back
// in managed code.
#pragma once

// Nothing without a mutator or a pending exception. Otherwise clears the mutator's
// exception-in-flight state and has the exception machinery throw the pending exception (it
// does not return then). The argument goes to the machinery's frame record.
extern "C" void VRT_ThrowPendingException(void* argument);
