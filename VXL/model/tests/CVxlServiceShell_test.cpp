// The shell of a service component: its table of named services, the
// administration commands under each policy, start and stop.

#include <gtest/gtest.h>

#include "COruUString.h"
#include "CVxlServiceShell.h"
#include "IOruComponentStatus.h"
#include "OruAllocHook.h"
#include "OruObjectImpl.h"

namespace {

class ShellService : public TOruObject<IOruObject>, public COruAllocated {
  public:
    explicit ShellService(int id) : id(id) {}
    int id;
};

class ShellStatus : public TOruObject<IOruComponentStatus>, public COruAllocated {
  public:
    int isInterrupted() override { return 0; }
    void setInterruptCallBack(IOruComponentInterruptCallBack*) override {}
};

// The id of the service of that name, 0 when there is none.
int serviceId(const CVxlServiceShell& shell, const char16_t* name) {
    TOruRef<IOruObject> found(shell.search(COruUString(name)));
    return found ? static_cast<ShellService*>(found.get())->id : 0;
}

enum class Command { kAdd, kChange, kChangeFails, kAddFails, kRemove };

struct ShellCase {
    const char* what;
    VxlServicePolicy (*policy)();
    bool defined; // "world" (id 1) is in the table before the command
    Command command;
    CVxlServiceShell::Outcome outcome;
    bool built;  // whether the command ran its build
    int afterId; // the id of "world" after the command (0: none)
};

VxlServicePolicy lenient() {
    return vxlLenientServicePolicy("kellvxl", "msgSTART", "msgSTOP");
}
VxlServicePolicy refusing() {
    return vxlRefusingServicePolicy("kellvxl");
}
VxlServicePolicy dropping() {
    VxlServicePolicy policy = vxlRefusingServicePolicy("kellvxl");
    policy.dropOldBeforeBuild = true;
    return policy;
}

// Every command under each policy: what it answers, whether it built, and
// which service the name holds afterwards.
TEST(CVxlServiceShell, CommandsUnderEachPolicy) {
    using O = CVxlServiceShell::Outcome;
    const ShellCase cases[] = {
        {"add a new name", lenient, false, Command::kAdd, O::kDone, true, 2},
        {"add over a name", lenient, true, Command::kAdd, O::kDone, true, 2},
        {"change an unknown name adds it", lenient, false, Command::kChange, O::kDone, true, 2},
        {"a failed change keeps the old", lenient, true, Command::kChangeFails, O::kNotBuilt, true,
         1},
        {"a failed add leaves nothing", lenient, false, Command::kAddFails, O::kNotBuilt, true, 0},
        {"remove an unknown name is done", lenient, false, Command::kRemove, O::kDone, false, 0},
        {"remove", lenient, true, Command::kRemove, O::kDone, false, 0},
        {"refused change of an unknown name", refusing, false, Command::kChange, O::kUnknown, false,
         0},
        {"refused remove of an unknown name", refusing, false, Command::kRemove, O::kUnknown, false,
         0},
        {"change", refusing, true, Command::kChange, O::kDone, true, 2},
        {"a failed add keeps the old", refusing, true, Command::kAddFails, O::kNotBuilt, true, 1},
        {"a failed add drops the old first", dropping, true, Command::kAddFails, O::kNotBuilt, true,
         0},
        {"refused before anything is dropped", dropping, false, Command::kChange, O::kUnknown,
         false, 0},
    };
    for (const ShellCase& c : cases) {
        SCOPED_TRACE(c.what);
        CVxlServiceShell shell(c.policy());
        ASSERT_TRUE(shell.ready());
        const COruUString name(u"world");
        if (c.defined) {
            ASSERT_EQ(shell.define(name, false,
                                   [] { return static_cast<IOruObject*>(new ShellService(1)); }),
                      CVxlServiceShell::kDone);
        }
        bool built = false;
        CVxlServiceShell::Outcome outcome = CVxlServiceShell::kDone;
        if (c.command == Command::kRemove) {
            outcome = shell.remove(name);
        } else {
            const bool change = c.command == Command::kChange || c.command == Command::kChangeFails;
            const bool fails =
                c.command == Command::kChangeFails || c.command == Command::kAddFails;
            outcome = shell.define(name, change, [&]() -> IOruObject* {
                built = true;
                return fails ? nullptr : new ShellService(2);
            });
        }
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(built, c.built);
        EXPECT_EQ(serviceId(shell, u"world"), c.afterId);
        EXPECT_EQ(shell.doesExist(name), c.afterId != 0);
    }
}

// A command is answered as done only when the table holds its service: when
// the table cannot take the new service (its allocation fails), the command
// fails, and the old service of the name stays unless the policy dropped it
// before the build. No reference is lost or leaked.
TEST(CVxlServiceShell, ATableThatCannotTakeTheServiceFailsTheCommand) {
    for (const auto policy : {lenient, refusing, dropping}) {
        const bool dropsOld = policy().dropOldBeforeBuild;
        bool failed = false;
        for (long n = 1;; ++n) {
            SCOPED_TRACE(n);
            CVxlServiceShell shell(policy());
            ASSERT_TRUE(shell.ready());
            const COruUString name(u"world");
            TOruRef<ShellService> old(new ShellService(1));
            ASSERT_EQ(shell.define(name, false, [&] { return oruWithRef<IOruObject>(old.get()); }),
                      CVxlServiceShell::kDone);
            TOruRef<ShellService> fresh(new ShellService(2));
            CVxlServiceShell::Outcome outcome;
            bool fired = false;
            {
                COruAllocFailure fail(n, true);
                outcome =
                    shell.define(name, true, [&] { return oruWithRef<IOruObject>(fresh.get()); });
                fired = fail.fired();
            }
            if (outcome == CVxlServiceShell::kDone) {
                EXPECT_EQ(serviceId(shell, u"world"), 2);
                EXPECT_EQ(fresh->getRefCount(), 2);
                EXPECT_EQ(old->getRefCount(), 1);
            } else {
                // Refused as unknown when the name could not even be looked
                // up; then nothing was dropped.
                failed = true;
                EXPECT_TRUE(outcome == CVxlServiceShell::kNotBuilt ||
                            outcome == CVxlServiceShell::kUnknown);
                const int id = serviceId(shell, u"world");
                if (!dropsOld || outcome == CVxlServiceShell::kUnknown) {
                    EXPECT_EQ(id, 1);
                }
                EXPECT_EQ(fresh->getRefCount(), 1);
                EXPECT_EQ(old->getRefCount(), id == 1 ? 2 : 1);
            }
            if (!fired) {
                EXPECT_EQ(outcome, CVxlServiceShell::kDone);
                break;
            }
        }
        EXPECT_TRUE(failed);
    }
}

// The status is kept from start; the refusing policy lets it go at stop, the
// lenient one at the next start or at the end; the next start replaces it.
TEST(CVxlServiceShell, StartKeepsTheStatusUntilItsPolicyLetsItGo) {
    for (const auto policy : {lenient, refusing}) {
        const bool releases = policy().stopReleasesStatus;
        TOruRef<ShellStatus> first(new ShellStatus);
        TOruRef<ShellStatus> second(new ShellStatus);
        {
            CVxlServiceShell shell(policy());
            shell.start(first.get());
            EXPECT_EQ(shell.status(), first.get());
            EXPECT_EQ(first->getRefCount(), 2);
            shell.stop();
            EXPECT_EQ(shell.status(), releases ? nullptr : first.get());
            EXPECT_EQ(first->getRefCount(), releases ? 1 : 2);
            shell.start(second.get());
            EXPECT_EQ(first->getRefCount(), 1);
            EXPECT_EQ(second->getRefCount(), 2);
        }
        EXPECT_EQ(second->getRefCount(), 1);
    }
}

} // namespace
