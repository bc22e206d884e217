// The built-ins page lists exactly the prototypes that every run registers, in the
// order of their registration.
#include <gtest/gtest.h>

#include "tarvoDocsSupport.h"

#include "facade/kelBuiltinLibrary.h"
#include "kelInterpreterEnvironmentInterface.h"
#include "kelnativehlp.h"

namespace {

// Takes the registered wrappers, as the environment does, and keeps their prototypes.
class PrototypeRecorder : public kelInterpreterEnvironmentInterface
{
public:
    bool AddNativeFunction(NativeFcnWrapperBase* function) override
    {
        if (function)
            m_Prototypes.push_back(function->GetPrototype());
        delete function;
        return true;
    }
    const std::vector<std::string>& GetPrototypes() const { return m_Prototypes; }

private:
    std::vector<std::string> m_Prototypes;
};

TEST(tarvoBuiltinsPageTest, ListsTheRegisteredPrototypesInOrder)
{
    PrototypeRecorder recorder;
    RegisterBuiltinFunctions(recorder);
    // A table row whose first cell is a prototype in backticks.
    const std::vector<std::string> listed =
        AllMatches(ReadSourceFile("docs/builtins.md"), R"((?:^|\n)\| *`([^`]*\);)` *\|)");
    EXPECT_EQ(listed, recorder.GetPrototypes());
    EXPECT_EQ(recorder.GetPrototypes().size(), 44u);
}

} // namespace
