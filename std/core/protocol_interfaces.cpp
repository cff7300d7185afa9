// The templates of the comparison interfaces.
#include "std/core/protocol_interfaces.h"

namespace Quorvel::Core {

// Defines the eight comparison templates, all of kind Interface. InterfaceInstance takes the
// address of one as its template parameter and asks the runtime for the instance of a type
// argument.
QV_DEFINE_TEMPLATE_OF_KIND(EqualInterface, Interface);
QV_DEFINE_TEMPLATE_OF_KIND(NotEqualInterface, Interface);
QV_DEFINE_TEMPLATE_OF_KIND(LessInterface, Interface);
QV_DEFINE_TEMPLATE_OF_KIND(LessOrEqualInterface, Interface);
QV_DEFINE_TEMPLATE_OF_KIND(GreaterInterface, Interface);
QV_DEFINE_TEMPLATE_OF_KIND(GreaterOrEqualInterface, Interface);
QV_DEFINE_TEMPLATE_OF_KIND(EquatableInterface, Interface);
QV_DEFINE_TEMPLATE_OF_KIND(ComparableInterface, Interface);

} // namespace Quorvel::Core
