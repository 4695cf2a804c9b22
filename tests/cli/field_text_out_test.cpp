// What an array says never drives the terminal: every layout that prints a
// text field of an array's record (a BoxID, an alias, a volume name), text
// and CSV, shows its control bytes as "?" and is otherwise what it prints
// for the text with "?" in their place. One table over the output functions,
// from records filled here.
#include "out_support.h"
#include "zrkcalias.h"
#include "zrkcinq_out.h"
#include "zrkclun_out.h"
#include "zrkcquery.h"
#include "zrkcquery_out.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace zrktest {
namespace {

using namespace zrkcli;

// ESC with the rest of a colour sequence, a line feed (which would forge a
// row) and DEL.
const std::string kHostile = "A\x1b[31m\n\x7fZ";
const std::string kShown = "A?[31m??Z";

template <typename Byte, size_t N>
void Set(Byte (&field)[N], const std::string &text) {
    static_assert(sizeof(Byte) == 1, "a character field");
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(N, text.size()));
}

// What a layout writes to standard output for a record of size bytes.
std::string Printed(LayoutPrinter printer, const void *record, size_t size, const CommandParam &param) {
    Capture capture;
    EXPECT_EQ(printer(static_cast<int>(size), record, param, ReturnInfo{}, capture.out()), 0);
    EXPECT_EQ(capture.Stderr(), "");
    return capture.Stdout();
}

// What a list layout prints for a record of one entry after a header of
// head bytes (its count 1), the entry cleared and then filled.
template <typename Entry>
std::string PrintedEntry(LayoutPrinter printer, size_t head, const CommandParam &param,
                         const std::function<void(Entry &)> &fill) {
    std::vector<unsigned char> list(head + sizeof(Entry), 0);
    list[0] = 1;
    Entry entry{};
    fill(entry);
    std::memcpy(list.data() + head, &entry, sizeof entry);
    return Printed(printer, list.data(), list.size(), param);
}

CommandParam ParamFor(uint32_t func, bool csv, int32_t form = kFormVolume) {
    CommandParam param = Param(func, 0, csv ? uint32_t{kOpt2Csv} : 0u);
    param.iForm = form;
    return param;
}

// A site: what it prints with text in the array's field.
struct Site {
    const char *pName;
    std::function<std::string(const std::string &text, bool csv)> print;
};

const std::vector<Site> &Sites() {
    static const std::vector<Site> sites = {
        {"dest: the array's and a remote array's BoxID",
         [](const std::string &text, bool csv) {
             RouteInfo route{};
             Set(route.BoxID, text);
             route.TargetCount = 1;
             Set(route.Target[0].BoxID, text);
             return Printed(PrintDest, &route, sizeof route, ParamFor(kFuncDest, csv));
         }},
        {"rvzbuff: remote BoxID and alias",
         [](const std::string &text, bool csv) {
             std::vector<unsigned char> area(ZRKC_RVZBUFF_LEN, 0);
             auto &head = *reinterpret_cast<RvzBuffQueryInfo *>(area.data());
             head.MaxBuffCnt = 1;
             head.CurBuffCnt = 1;
             auto &group = *reinterpret_cast<BuffGroupInfo *>(area.data() + 8);
             group.Use = 1;
             Set(group.RemoteBoxID, text);
             Set(group.Alias, text);
             return Printed(PrintRvzBuff, area.data(), area.size(), ParamFor(kFuncRvzBuff, csv));
         }},
        {"copypriority -q: BoxID",
         [](const std::string &text, bool csv) {
             CopyPriorityInfo info{};
             info.ucEntryCount = 2;
             Set(info.taEntry[0].caBoxID, text);
             info.taEntry[1].ucConnectionType = ZRKC_CONNECTION_DIRECT;
             Set(info.taEntry[1].caBoxID, text);
             return Printed(PrintCopyPriority, &info, sizeof info, ParamFor(kFuncCopyPriority, csv));
         }},
        {"vol: BoxID and alias",
         [](const std::string &text, bool csv) {
             VolumeQueryInfo info{};
             Set(info.BoxID, text);
             info.AliasPresent = 1;
             Set(info.Alias, text);
             return Printed(PrintVolLayout, &info, sizeof info, ParamFor(kFuncVol, csv));
         }},
        {"suspendstatus: source and target",
         [](const std::string &text, bool csv) {
             const CommandParam param = ParamFor(kFuncSuspendStatus, csv);
             return PrintedEntry<SuspendStatusEntry>(PrintSuspendStatusList, 8, param, [&](SuspendStatusEntry &e) {
                 Set(e.caSource, text);
                 Set(e.caTarget, text);
             });
         }},
        {"sdvinfo: volume",
         [](const std::string &text, bool csv) {
             return PrintedEntry<SdvStatusEntry>(PrintSdvStatusList, 8, ParamFor(kFuncSdvInfo, csv),
                                                 [&](SdvStatusEntry &e) { Set(e.caVolume, text); });
         }},
        {"estimate: volume",
         [](const std::string &text, bool csv) {
             return PrintedEntry<EstimateEntry>(PrintEstimateList, 8, ParamFor(kFuncEstimate, csv),
                                                [&](EstimateEntry &e) { Set(e.caVolume, text); });
         }},
        {"query: volume names",
         [](const std::string &text, bool csv) {
             return PrintedEntry<CopyQueryEntry>(PrintCopyQuery, ZRKC_QUERY_HEADER_NORMAL,
                                                 ParamFor(kFuncQuery, csv, kFormPair), [&](CopyQueryEntry &e) {
                                                     e.CopyKind = 1;
                                                     e.SrcVolumeSet = e.TrgVolumeSet = ZRKC_QNAME_SET;
                                                     Set(e.SrcVolume, text);
                                                     Set(e.TrgVolume, text);
                                                 });
         }},
        {"query: aliases of the extent form",
         [](const std::string &text, bool csv) {
             return PrintedEntry<CopyQueryEntry>(PrintCopyQuery, ZRKC_QUERY_HEADER_NORMAL,
                                                 ParamFor(kFuncQuery, csv, kFormPair), [&](CopyQueryEntry &e) {
                                                     e.CopyKind = 1;
                                                     Set(e.SrcAlias, text);
                                                     Set(e.TrgAlias, text);
                                                 });
         }},
        {"a failed group-file entry's pair and session",
         [](const std::string &text, bool) {
             const PairResult entry = Entry(text.c_str(), text.c_str(), ZRKC_CLASS_STATE, 1, "");
             return PairNaming(entry) + SessionNaming(entry);
         }},
    };
    return sites;
}

TEST(FieldText, ControlBytesOfAnArrayShowAsQuestionMarksEverywhere) {
    for (const Site &site : Sites()) {
        for (const bool csv : {false, true}) {
            SCOPED_TRACE(std::string(site.pName) + (csv ? " (CSV)" : ""));
            const std::string hostile = site.print(kHostile, csv);
            const std::string shown = site.print(kShown, csv);
            EXPECT_NE(hostile.find(kShown), std::string::npos) << hostile;
            EXPECT_EQ(hostile, shown);
            EXPECT_EQ(hostile.find_first_of("\x1b\x7f"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace zrktest
