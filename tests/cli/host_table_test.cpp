// The table by source host after a package's completion figures, line by line.

#include "cli/move/host_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace picmove::cli {
namespace {

using engine::FailureKind;
using engine::FailureReason;
using engine::RowOutcome;

// A row whose picture comes from host ("": an address without one, "本地图片": a local picture
// file), with the report of what became of it.
struct Row {
    std::string text;
    engine::RowReport report;
};
Row row(std::string_view host, RowOutcome outcome,
        std::optional<FailureReason> why = std::nullopt) {
    const std::string text = host.empty()         ? "\"x.jpg"
                             : host == "本地图片" ? "#ab12:1:0:"
                                                  : "\"http://" + std::string(host) + "/x.jpg";
    return {text, {outcome, std::move(why), {}}};
}

// The hosts with the most failures lead, ties by name; a host shows its two most frequent reasons,
// ties by their words; a row neither moved nor failed counts for neither but keeps its host listed.
TEST(HostTable, EachHostGivesItsMovedAndFailedRowsAndItsMainReasons) {
    const FailureReason not_found{FailureKind::http_status, "404"};
    const FailureReason cut{FailureKind::cut_short, ""};
    const FailureReason large{FailureKind::too_large, "10 MB"};
    struct Case {
        const char* name;
        std::vector<Row> rows;
        std::string table;
    };
    const Case cases[] = {
        {"no rows", {}, ""},
        {"all moved",
         {row("a.example", RowOutcome::moved), row("a.example", RowOutcome::uploaded),
          row("a.example", RowOutcome::reused)},
         "来源主机\t成功\t失败\t主要原因\n"
         "a.example\t3\t0\t\n"},
        {"stopped before any row",
         {row("a.example", RowOutcome::not_reached), row("a.example", RowOutcome::not_reached)},
         "来源主机\t成功\t失败\t主要原因\n"
         "a.example\t0\t0\t\n"},
        {"several hosts",
         {row("c.example", RowOutcome::failed, large), row("c.example", RowOutcome::uploaded),
          row("a.example", RowOutcome::moved), row("a.example", RowOutcome::failed, not_found),
          row("b.example", RowOutcome::failed, cut),
          row("b.example", RowOutcome::failed, not_found),
          row("b.example", RowOutcome::failed, cut), row("b.example", RowOutcome::failed),
          row("", RowOutcome::moved), row("", RowOutcome::not_reached),
          row("", RowOutcome::protected_emptied), row("本地图片", RowOutcome::reused)},
         "来源主机\t成功\t失败\t主要原因\n"
         "b.example\t0\t4\t图片不完整 ×2；原因不明 ×1\n"
         "a.example\t1\t1\t服务器答复 HTTP 404 ×1\n"
         "c.example\t1\t1\t图片太大（10 MB） ×1\n"
         "（无主机）\t1\t0\t\n"
         "本地图片\t1\t0\t\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> texts;
        engine::RowReports reports(c.rows.size());
        for (const Row& r : c.rows) {
            reports.keep(texts.size(), r.report);
            texts.push_back(r.text);
        }
        std::ostringstream out;
        print_hosts(engine::summary_by_host(engine::RowTexts(texts), reports), out);
        EXPECT_EQ(out.str(), c.table);
    }
}

}  // namespace
}  // namespace picmove::cli
