// Two shops of one cloud account, each an OrderPeer process with its own
// program folder and database, sending orders to each other through the
// stand-in order service: the sender's window, the receiver's order page and
// confirmation window, and the status each decision sends back.
#include "VelTest.h"

#include "StandInServer.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace vel::testing {
namespace {

const char kShopAccount[] = "13800000001";

class TwoShopOrderTest : public ProgramFolderTest {
protected:
    // Runs the peer in the folder with the commands (each argument quoted);
    // its output.
    std::string Peer(const std::string& folder, const std::vector<std::string>& args, int expectedRc = 0)
    {
        std::string line = std::string(VEL_ORDERPEER) + " '" + Path(folder) + "'";
        for (const std::string& a : args) line += a == "+" ? " +" : " '" + a + "'";
        line += " 2>&1";
        FILE* pipe = ::popen(line.c_str(), "r");
        std::string out;
        if (!pipe) return out;
        char buf[4096];
        std::size_t got;
        while ((got = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, got);
        const int status = ::pclose(pipe);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == expectedRc) << line << "\n" << out;
        return out;
    }
    std::vector<std::string> Shop(const char* name) const
    {
        return {"shop", kShopAccount, "pw1", name, std::to_string(m_server.Port())};
    }
    std::vector<std::string> A(std::vector<std::string> more) const { return Join(Shop("甲店"), more); }
    std::vector<std::string> B(std::vector<std::string> more) const { return Join(Shop("Shop B"), more); }
    static std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b)
    {
        a.push_back("+");
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    // The lines of the output that begin with the word and a blank or "=".
    static std::vector<std::string> Lines(const std::string& out, const std::string& word)
    {
        std::vector<std::string> lines;
        std::size_t at = 0;
        while (at < out.size()) {
            const std::size_t end = out.find('\n', at);
            const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (line.rfind(word, 0) == 0 && line.size() > word.size() &&
                (line[word.size()] == ' ' || line[word.size()] == '='))
                lines.push_back(line.substr(word.size() + 1));
            if (end == std::string::npos) break;
            at = end + 1;
        }
        return lines;
    }
    std::string KeyOf(std::size_t index) const
    {
        const auto files = m_server.OrderFiles(kShopAccount);
        return index < files.size() ? files[index].fileKey : std::string();
    }
    std::string StatusOf(const std::string& key) const
    {
        for (const auto& f : m_server.OrderFiles(kShopAccount))
            if (f.fileKey == key) return f.fileStatus;
        return "";
    }

    StandInServer m_server;
};

TEST_F(TwoShopOrderTest, OrdersGoBetweenShopsAndTheirDecisionsComeBack)
{
    m_server.SetTransferAccount(kShopAccount, "pw1", {"甲店", "Shop B"});

    // A sale order of shop A to shop B, chosen from the account's shops.
    std::string out = Peer("a", A({"product", "P1", "衬衫", "+", "saleorder", "XD-A1", "P1", "+", "send", "7", "XD-A1",
                                   "shop b"}));
    EXPECT_NE(out.find("sent=1"), std::string::npos) << out;
    EXPECT_NE(out.find("box 订单已发出，请留意对方签收情况！"), std::string::npos) << out;
    const std::string sale = KeyOf(0);
    ASSERT_FALSE(sale.empty());
    EXPECT_EQ(m_server.OrderFiles(kShopAccount)[0].toShop, "shop b");
    EXPECT_EQ(StatusOf(sale), "1");

    // Shop B's page downloads it, stores it waiting for the decision and says so.
    out = Peer("b", B({"product", "L1", "衬衫", "+", "list", "+", "dump"}));
    EXPECT_EQ(Lines(out, "pending"), std::vector<std::string>{"1"}) << out;
    EXPECT_EQ(Lines(out, "row"), std::vector<std::string>{sale + "|9|XD-A1|等待确认|确认"}) << out;
    EXPECT_EQ(Lines(out, "order"), std::vector<std::string>{sale + "|9|2|XD-A1|甲店|shop b|散客||1"}) << out;
    EXPECT_TRUE(Lines(out, "file").empty()) << out;
    EXPECT_NE(Lines(out, "since").at(0), "") << out;
    EXPECT_EQ(StatusOf(sale), "2");

    // Shop A learns that it arrived.
    out = Peer("a", A({"list", "+", "dump"}));
    EXPECT_EQ(Lines(out, "row"), std::vector<std::string>{sale + "|7|XD-A1|等待确认|详情"}) << out;

    // Shop B accepts it: the host is asked for a sale order made from it.
    out = Peer("b", B({"accept", sale, "+", "dump"}));
    EXPECT_EQ(Lines(out, "command"), std::vector<std::string>{"122 FKHDD01 kind=9 key=" + sale}) << out;
    EXPECT_NE(out.find("accepted order saved=1"), std::string::npos) << out;
    EXPECT_EQ(StatusOf(sale), "3");
    out = Peer("a", A({"list", "all"}));
    EXPECT_EQ(Lines(out, "row"), std::vector<std::string>{sale + "|7|XD-A1|已经确认|详情"}) << out;

    // A purchase order the same way, with shop A's company and address; shop B refuses it.
    out = Peer("a", A({"purorder", "CG-A1", "P1", "+", "send", "8", "CG-A1", "shop b", "甲公司", "深圳市南山区"}));
    EXPECT_NE(out.find("sent=1"), std::string::npos) << out;
    const std::string purchase = KeyOf(1);
    ASSERT_FALSE(purchase.empty());
    out = Peer("b", B({"list", "+", "dump"}));
    bool stored = false;
    for (const std::string& o : Lines(out, "order"))
        if (o.rfind(purchase + "|9|2|CG-A1|甲店|shop b|", 0) == 0) {
            stored = true;
            EXPECT_NE(o.find("|深圳市南山区|1"), std::string::npos) << o;
            EXPECT_NE(o.find("甲公司"), std::string::npos) << o;
        }
    EXPECT_TRUE(stored) << out;
    out = Peer("b", B({"refuse", purchase}));
    EXPECT_NE(out.find("box 您确认要拒绝这个订单请求吗？"), std::string::npos) << out;
    EXPECT_EQ(StatusOf(purchase), "4");
    out = Peer("a", A({"list", "all", "+", "dump"}));
    const std::vector<std::string> rows = Lines(out, "row");
    EXPECT_NE(std::find(rows.begin(), rows.end(), purchase + "|8|CG-A1|被拒绝|详情"), rows.end()) << out;
    EXPECT_NE(std::find(rows.begin(), rows.end(), sale + "|7|XD-A1|已经确认|详情"), rows.end()) << out;
    EXPECT_TRUE(m_server.Problems().empty()) << m_server.Problems().front();
}

} // namespace
} // namespace vel::testing
