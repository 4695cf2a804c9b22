// The result of a group run over the commands that take a group file: a
// line that fails leaves class 13, 1804 and the ZRKC1804 line in the result
// record whatever succeeds after it (a later line, the next array's list
// read), with the failing line before or after the succeeding one and on
// either road.
#include "cmd_support.h"
#include "zrkcquery.h"

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kGroup = ZRKC_OPT_GROUP_FILE;
constexpr char kGroupLine[] =
    "ZRKC1804 ERROR Error occurred with copy operation described in group file.\n";

// Volumes 3 and 4 on B1 as on A1, and snap data volumes on both.
const char kExtra[] = "volume B1 3 4096\n"
                      "volume B1 4 4096\n"
                      "volume A1 0x31 8192 type=sdv\n"
                      "volume B1 0x31 8192 type=sdv\n";

// One road: the alias of the lines and the array behind it.
struct Road {
    const char *pAlias;
    const char *pArray;
};
const Road kInBand{"sa", "A1"};
const Road kLan{"lb", "B1"};

// text with {O} / {F} replaced by the aliases of the succeeding and the
// failing line's road, {OA} / {FA} by their arrays.
std::string Fill(std::string text, const Road &ok, const Road &fail) {
    const std::pair<const char *, const char *> keys[] = {
        {"{OA}", ok.pArray}, {"{FA}", fail.pArray}, {"{O}", ok.pAlias}, {"{F}", fail.pAlias}};
    for (const auto &[key, value] : keys) {
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at))
            text.replace(at, std::string(key).size(), value);
    }
    return text;
}

// An output area large enough for every query of two lines.
std::vector<unsigned char> gOutput;
int Output() {
    gOutput.assign(65536, 0);
    return static_cast<int>(gOutput.size());
}

// One command of a group file: the sessions that make its lines succeed or
// fail, the two lines, the call, its result and the failing line's message.
struct Command {
    const char *pName;
    const char *pSessions;
    const char *pOkLine;
    const char *pFailLine;
    int (*pRun)(char *group, ReturnInfo *ri);
    int iResult;
    uint32_t uiLineMessage;
};

const Command kCommands[] = {
    {"start_vz", "session 9 vz {FA} 3 {FA} 4 size=4096\n", "0x1@{O} 0x2@{O}", "0x3@{F} 0x4@{F}",
     [](char *g, ReturnInfo *ri) { return zrkc_start_vz(g, nullptr, kGroup | ZRK_OPT_SECONDARY, ri); },
     -1, 1050},
    {"stop_vz", "session 8 vz {OA} 1 {OA} 2 size=4096\nsession 9 rvz {FA} 3 {OA} 3 size=4096 transfer=2\n",
     "0x1@{O} 0x2@{O}", "0x3@{F} 0x3@{O}",
     [](char *g, ReturnInfo *ri) { return zrkc_stop_vz(g, nullptr, kGroup, ri); }, -1, 1104},
    {"suspend_vz",
     "session 8 vz {OA} 1 {OA} 2 size=4096 phase=equivalent\n"
     "session 9 vz {FA} 3 {FA} 4 size=4096 phase=readying\n",
     "0x1@{O} 0x2@{O}", "0x3@{F} 0x4@{F}",
     [](char *g, ReturnInfo *ri) { return zrkc_suspend_vz(g, nullptr, 0, 0, kGroup, ri); }, -1, 0},
    {"resume_vz", "session 8 vz {OA} 1 {OA} 2 size=4096 status=suspend\n", "0x1@{O} 0x2@{O}",
     "0x3@{F} 0x4@{F}", [](char *g, ReturnInfo *ri) { return zrkc_resume_vz(g, nullptr, kGroup, ri); },
     -1, 1100},
    {"reverse_vz", "session 8 vz {OA} 1 {OA} 2 size=4096 status=suspend\n", "0x1@{O} 0x2@{O}",
     "0x3@{F} 0x4@{F}", [](char *g, ReturnInfo *ri) { return zrkc_reverse_vz(g, nullptr, kGroup, ri); },
     -1, 1100},
    {"suspendstatus", "session 8 vz {OA} 1 {OA} 2 size=4096 status=suspend\n", "0x1@{O} 0x2@{O}",
     "0x3@{F} 0x4@{F}",
     [](char *g, ReturnInfo *ri) {
         const int length = Output();
         return zrkc_query_suspendstatus(g, nullptr, kGroup, ri,
                                         reinterpret_cast<SuspendStatusList *>(gOutput.data()), length);
     },
     0, 1100},
    {"query_copy", "session 8 vz {OA} 1 {OA} 2 size=4096\n", "0x1@{O} 0x2@{O}", "0x3@{F} 0x4@{F}",
     [](char *g, ReturnInfo *ri) {
         const int length = Output();
         return zrkc_query_copy(g, nullptr, kGroup, ri, gOutput.data(), length);
     },
     0, 1100},
    {"start_kzp", "session 9 vz {FA} 3 {FA} 4 size=4096\n", "0x1@{O} 0x2@{O}", "0x3@{F} 0x4@{F}",
     [](char *g, ReturnInfo *ri) { return zrkc_start_kzp(g, nullptr, kGroup, ri); }, -1, 0},
    {"stop_kzp", "session 8 kzp {OA} 1 {OA} 2 size=4096\nsession 9 vz {FA} 3 {FA} 4 size=4096\n",
     "0x1@{O} 0x2@{O}", "0x3@{F} 0x4@{F}",
     [](char *g, ReturnInfo *ri) { return zrkc_stop_kzp(g, nullptr, kGroup | ZRK_OPT_FORCE, ri); }, -1, 0},
    {"init_sdv", "", "0x31@{O}", "0x4@{F}",
     [](char *g, ReturnInfo *ri) { return zrkc_init_sdv(g, kGroup, ri); }, -1, 1102},
    {"query_estimate", "session 8 monitor {OA} 3 {OA} - size=4096 copied=10\n", "0x3@{O}", "0x4@{F}",
     [](char *g, ReturnInfo *ri) {
         const int length = Output();
         return zrkc_query_estimate(g, kGroup, ri, reinterpret_cast<EstimateList *>(gOutput.data()),
                                    length);
     },
     -1, 1100},
    {"set_copyinhibit", "session 9 rvz {OA} 4 {FA} 4 size=4096 transfer=2\n", "0x3@{O}", "0x4@{F}",
     [](char *g, ReturnInfo *ri) { return zrkc_set_copyinhibit(g, 1, kGroup, ri); }, -1, 1111},
};

class GroupResult : public cmdtest::CommandSim {
protected:
    GroupResult() : CommandSim(kExtra) {}

    // The arrays' sessions become those of text (and the initialisation of
    // a snap data volume has ended).
    void UseSessions(const std::string &text) {
        sim.advanceClock(60);
        for (const std::string &line : sim.sessions()) {
            std::istringstream in(line);
            std::string word, kind, array;
            unsigned id = 0;
            in >> word >> id >> kind >> array;
            sim.endSession(array, id);
        }
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty()) sim.addSession(line.substr(std::string("session ").size()));
        }
    }
};

TEST_F(GroupResult, AFailedLineKeepsTheRunsResultWhateverSucceedsAroundIt) {
    for (const Command &c : kCommands) {
        for (const auto &[ok, fail] : {std::pair{kLan, kInBand}, std::pair{kInBand, kLan}}) {
            for (const bool failFirst : {true, false}) {
                SCOPED_TRACE(std::string(c.pName) + " failing on " + fail.pAlias +
                             (failFirst ? ", first" : ", last"));
                UseSessions(Fill(c.pSessions, ok, fail));
                const std::string okLine = Fill(c.pOkLine, ok, fail);
                const std::string failLine = Fill(c.pFailLine, ok, fail);
                std::string group = GroupFileLines(failFirst ? std::vector{failLine, okLine}
                                                             : std::vector{okLine, failLine});
                ReturnInfo ri{};
                UsePairArea(&ri, 2);
                EXPECT_EQ(c.iResult, c.pRun(group.data(), &ri)) << ri.caMessage;
                EXPECT_EQ(ri.iReturnClass, ZRKC_CLASS_GROUP_LINES);
                EXPECT_EQ(ri.uiMessageNo, 1804u);
                EXPECT_STREQ(ri.caMessage, kGroupLine);
                const PairResult &failed = Entry(failFirst ? 0 : 1);
                const PairResult &succeeded = Entry(failFirst ? 1 : 0);
                if (c.uiLineMessage != 0) {
                    EXPECT_EQ(failed.uiMessageNo, c.uiLineMessage) << failed.caMessage;
                }
                EXPECT_NE(failed.iReturnClass, ZRKC_CLASS_OK);
                EXPECT_NE(failed.caMessage[0], '\0');
                EXPECT_EQ(succeeded.iReturnClass, ZRKC_CLASS_OK) << succeeded.caMessage;
                EXPECT_EQ(succeeded.caMessage[0], '\0');
            }
        }
    }
}

} // namespace
