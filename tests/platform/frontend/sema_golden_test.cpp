// The analysed dump of a fixture against its golden text (QV_UPDATE_GOLDEN=1 rewrites it).
#include <sstream>

#include <gtest/gtest.h>

#include "quorvel/sema/sema_dump.h"
#include "sema_fixture.h"
#include "tests/support/file_text.h"

namespace {

TEST(SemaGolden, Shapes)
{
    const std::string dir = QV_SEMA_FIXTURES;
    SemaTest::Loaded l;
    l.invocation.globalOptions.importPaths = {dir + "/deps"};
    ASSERT_TRUE(l.Load(dir + "/shapes.qvo")) << l.Errors();
    std::ostringstream out;
    Quorvel::DumpSema(*l.package, *l.instance->GetTypeManager(), out);
    std::string text = out.str();
    // The interface file's own section is named by the path it was opened with.
    for (std::size_t at; (at = text.find(dir + "/")) != std::string::npos;) {
        text.erase(at, dir.size() + 1);
    }
    QvTest::ExpectGolden(dir + "/shapes.sema", text);
}

} // namespace
