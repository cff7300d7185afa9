// The out-of-line part of Option<T>: the Option.tt template, the None failure and the Some text.
#include "std/core/none_value_exception.h"
#include "std/core/option.h"
#include "std/core/string_builder.h"

namespace Quorvel::Core {

QV_DEFINE_TEMPLATE_OF_KIND(Option, Enum);

void ThrowNoneValue()
{
    ThrowNew<NoneValueException>();
}

String optionSomeText(String valueText)
{
    StringBuilder* builder = New<StringBuilder>(Int64{38});
    builder->append(QV_STR("Some("));
    builder->append(valueText);
    builder->append(QV_STR(")"));
    return builder->toString();
}

} // namespace Quorvel::Core
