// The main window's synchronisation workers copy its cloud account and shop
// name while the window's own thread changes them (a login, a logout, a shop
// named): each copy is one whole account. The ThreadSanitizer build
// (scripts/tsan.sh) checks the same runs for unguarded access.
#include "SyncTestSupport.h"

#include "VelMainDlg.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using HostTextsTest = synctest::SyncRunsTest;

struct Account {
    const wchar_t* user;
    const wchar_t* password;
    const wchar_t* shop;
};

TEST_F(HostTextsTest, WorkersCopyTheAccountWholeWhileTheWindowChangesIt)
{
    // Long texts, so that a change reallocates what a copy may be reading.
    const std::vector<Account> accounts = {
        {L"boss", L"pw-of-the-boss-account-long-enough-to-move", L"总店-the-head-shop-of-the-company"},
        {L"", L"", L""},
        {L"clerk-of-the-second-shop-with-a-long-name", L"pw2", L"分店"},
    };
    // The account (user and password) is set in one step, the shop in another.
    const auto whole = [&](const CString& user, const CString& password, const CString& shop) {
        bool account = false, named = false;
        for (const Account& a : accounts) {
            account = account || (user == a.user && password == a.password);
            named = named || shop == a.shop;
        }
        return account && named;
    };
    CVelMainDlg main;
    main.SetCloudAccount(accounts[0].user, accounts[0].password);
    main.SetMobShopName(accounts[0].shop);
    CSyncRuns& runs = main.SyncRuns();

    std::atomic<int> done{0}, torn{0};
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        while (!stop) {
            // The packet run reads the texts through the window's own provider.
            runs.Run(1013);
            CString user, password, shop;
            main.CopyHostTexts(user, password, shop);
            if (!whole(user, password, shop)) ++torn;
            ++done;
        }
    });
    // The window's thread switches accounts until the worker has copied
    // them many times (the bound only ends a worker that never runs).
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (size_t i = 1; done < 200 && std::chrono::steady_clock::now() < bound; ++i) {
        const Account& a = accounts[i % accounts.size()];
        main.SetCloudAccount(a.user, a.password);
        main.SetMobShopName(a.shop);
    }
    stop = true;
    worker.join();
    EXPECT_GE(done.load(), 200);
    EXPECT_EQ(0, torn.load());
}

} // namespace
