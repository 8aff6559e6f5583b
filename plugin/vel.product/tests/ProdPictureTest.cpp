// The picture of a product or SKU item: chosen in the picture window, named
// by the item's id at the save, copied for upload, the cached image dropped.
#include "ProdTestFixture.h"

#include "ProdPicShowDlg.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "VelPictureDlg.h"
#include "VelPopupTips.h"
#include "VelToolTips.h"

#include <QImage>

#include <filesystem>

using namespace vel::testing;

namespace {

// Follows a picture from its choice to its stored name, with real JPEG files below the test's own
// folder. A choice only sets the editor's picture key; the save renames the file to the product's
// or item's id, puts a copy in userPicFolderUp and makes the image cache read the file again. The
// image cache and the tip windows are single instances shared by the whole process, so they are
// dropped before and after each test.
class ProdPictureTest : public ProdWindowTest {
protected:
    void SetUp() override
    {
        ProdWindowTest::SetUp();
        // The image cache reads below this test's program folder.
        CVelToolTips::DestroyInstance();
        CVelPopupTips::DestroyInstance();
        CVelImageMgr::DestroyInstance();
        std::filesystem::create_directories(Path("userPicFolder"));
    }
    void TearDown() override
    {
        // The shared instances go after the base has finished, so one that its teardown still uses
        // or creates does not reach the next test with this test's folder.
        ProdWindowTest::TearDown();
        CVelToolTips::DestroyInstance();
        CVelPopupTips::DestroyInstance();
        CVelImageMgr::DestroyInstance();
    }
    // The size serves as a mark: pictures are told apart later by the width the image cache
    // reports.
    void Jpeg(const std::string& relative, int size)
    {
        QImage img(size, size, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        ASSERT_TRUE(img.save(QString::fromStdString(Path(relative)), "JPG"));
    }
    // Sends the editor the new-picture message directly, so the tests of the save need neither the
    // picture window nor the chooser.
    void Choose(const wchar_t* path) { Editor()->SendMessage(CProdPicShowDlg::MSG_NEW_PICTURE, reinterpret_cast<WPARAM>(path), 0); }
    bool Exists(const std::string& relative) { return std::filesystem::exists(Path(relative)); }
};

TEST_F(ProdPictureTest, AtTheSaveTheFileTakesTheProductsIdAndACopyGoesUp)
{
    AddProd(L"P1", L"绿茶");
    Jpeg("userPicFolder/P1.jpg", 10);
    Jpeg("userPicFolder/abc123.jpg", 20);
    // This read puts the old 10-pixel image into the cache. Without it, the width of 20 expected
    // after the save would prove nothing about the cached image being dropped.
    ASSERT_EQ(10, CVelImageMgr::GetInstance()->GetImage(L"\\userPicFolder\\P1.jpg")->GetWidth());
    OpenPage();
    const CString id = L"P1";
    m_page->OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(id.GetString()), 0, 0);
    Choose(L"\\userPicFolder\\abc123.jpg");
    EXPECT_EQ(L"abc123", Editor()->m_strPicKey.str());
    ClickButton(Editor(), CProdItemDlg::IDC_SAVE);
    EXPECT_EQ(L"P1", Editor()->m_strPicKey.str());
    // The chosen file is moved, not copied: its old name must be gone, while the upload folder
    // gets a copy of its own.
    EXPECT_FALSE(Exists("userPicFolder/abc123.jpg"));
    ASSERT_TRUE(Exists("userPicFolder/P1.jpg"));
    ASSERT_TRUE(Exists("userPicFolderUp/P1.jpg"));
    EXPECT_EQ(ReadFileBytes(Path("userPicFolder/P1.jpg")), ReadFileBytes(Path("userPicFolderUp/P1.jpg")));
    // The cached image of the old file is gone: the new picture shows.
    EXPECT_EQ(20, CVelImageMgr::GetInstance()->GetImage(L"\\userPicFolder\\P1.jpg")->GetWidth());
    // The table holds the bare key, without folder or extension.
    EXPECT_EQ(L"P1", Scalar(L"SELECT Img FROM T_Prod WHERE ProdID='P1'").str());
}

TEST_F(ProdPictureTest, ANewItemsPictureTakesTheItemsId)
{
    UseTemplate(L"颜色|尺码");
    AddProd(L"A1", L"衬衫", L"", L"111", L"DFT100", 0, 2);
    Jpeg("userPicFolder/photo9.jpg", 16);
    OpenPage();
    const CString id = L"A1";
    m_page->OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(id.GetString()), 0, 0);
    // An empty id opens a new item, so at the time the picture is chosen there is no item id to
    // name it by; the save has to create the id first.
    m_page->OpenProdItem(L"");
    Type(&Editor()->SkuField(0).GetEdit(), L"红");
    // The folder in this path is not the test's own. The file is still found, because only the key
    // "photo9" is taken from the path.
    Choose(L"C:\\somewhere\\userPicFolder\\photo9.jpg");
    ClickButton(Editor(), CProdItemDlg::IDC_SAVE);
    const CString item = Scalar(L"SELECT ProdItemID FROM T_ProdItem WHERE ProdID='A1'");
    ASSERT_FALSE(item.IsEmpty());
    const std::string name = QString::fromStdWString(item.GetString()).toStdString() + ".jpg";
    EXPECT_TRUE(Exists("userPicFolder/" + name));
    EXPECT_TRUE(Exists("userPicFolderUp/" + name));
    EXPECT_FALSE(Exists("userPicFolder/photo9.jpg"));
}

// Only a dot after the last separator counts, and of several the last one: the folder "a.b" is
// left alone, "photo.v2.jpg" loses just ".jpg", and "plain", with neither folder nor dot, stays
// whole.
TEST_F(ProdPictureTest, TheKeyOfAPictureIsItsFileNameWithoutFolderAndExtension)
{
    const struct {
        const wchar_t* path;
        const wchar_t* key;
    } cases[] = {{L"\\userPicFolder\\123abc.jpg", L"123abc"},
                 {L"D:\\a.b\\c\\123abc.jpg", L"123abc"},
                 {L"/tmp/x/photo.v2.jpg", L"photo.v2"},
                 {L"plain", L"plain"}};
    for (const auto& c : cases) EXPECT_EQ(std::wstring(c.key), CProdPicShowDlg::KeyOfPath(c.path).str()) << c.path;
}

TEST_F(ProdPictureTest, ThePictureWindowReportsOnlyANewChoice)
{
    AddProd(L"P1", L"绿茶");
    Jpeg("userPicFolder/P1.jpg", 10);
    Jpeg("userPicFolder/other.jpg", 12);
    OpenPage();
    const CString id = L"P1";
    m_page->OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(id.GetString()), 0, 0);
    ClickButton(Editor(), CProdItemDlg::IDC_PICTURE);
    CProdPicShowDlg* pic = Editor()->PictureWnd();
    ASSERT_NE(nullptr, pic);
    EXPECT_TRUE(pic->IsWindowVisible());
    EXPECT_EQ(L"P1", pic->GetPicKey().str());
    ScriptedAnswers answers;
    CString offered;
    // The chooser gives back the same picture: nothing changes.
    answers.Dialog([&](CDialog* d) {
        auto* chooser = dynamic_cast<CVelPictureDlg*>(d);
        ASSERT_NE(nullptr, chooser);
        // Noted before the dialog ends, to check below that the chooser opens on the product's
        // present picture.
        offered = chooser->m_strPath;
        d->EndDialog(IDOK);
    });
    pic->OnChoose();
    EXPECT_EQ(L"P1", Editor()->m_strPicKey.str());
    // The second run also ends with IDOK; only the changed path makes it a new choice, and then
    // editor and picture window must both take the key "other".
    answers.Dialog([&](CDialog* d) {
        dynamic_cast<CVelPictureDlg*>(d)->m_strPath = L"\\userPicFolder\\other.jpg";
        d->EndDialog(IDOK);
    });
    pic->OnChoose();
    EXPECT_EQ(L"other", Editor()->m_strPicKey.str());
    EXPECT_EQ(L"other", pic->GetPicKey().str());
    EXPECT_NE(-1, offered.Find(L"P1.jpg")) << offered.str();
    bool counted = false;
    // The whole list is searched, because the place of this command among the others is not fixed
    // here.
    for (const auto& c : m_main->m_commands) counted = counted || (c.nCmd == 106 && c.text1 == L"030114");
    EXPECT_TRUE(counted);
    // Its close button hides it.
    Click(pic->m_hWnd, pic->HotRect(CProdPicShowDlg::HOT_CLOSE).CenterPoint());
    // The window is hidden and not destroyed, so the pointer taken from the editor can still be
    // used.
    EXPECT_FALSE(pic->IsWindowVisible());
}

} // namespace
