/*
 * Keeps product pictures in two places, as "<code>.jpg" files in the picture folder and as blobs
 * in T_UserPicture, and moves them between the two. SaveImage copies a file into the table, and
 * GetImage brings a missing file back from it. The Base64 pair works on the folder alone and
 * leaves the database handle unused. Codes go into SQL text through SqlEscape, picture bytes
 * through a bound parameter.
 */
#include "VelImageOprate.h"

#include <cryptopp/base64.h>
#include <cryptopp/filters.h>

#include <fstream>
#include <iterator>

#include "CodePage.h"
#include "CppSQLite3U.h"
#include "FileSystem.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"

namespace {

// Nothing is put between folder and name, so the folder path has to end in its own separator.
CString PictureFile(const CString& name) { return CUtil::GetPicturePath() + name; }

// An empty file counts as read and gives empty bytes; a file that can't be opened leaves bytes as
// they were.
bool ReadWhole(const CString& path, std::string& bytes)
{
    std::ifstream in(vel::NativePath(path), std::ios::binary);
    if (!in)
        return false;
    // Stream buffer iterators take each byte as it is, where formatted reading would skip
    // whitespace bytes inside the picture.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool VelImageOprateWriteWhole(const CString& path, const std::string& bytes)
{
    // The folder created is the picture folder, not the parent of path, so path has to lie
    // directly in it.
    CString folder = CUtil::GetPicturePath();
    if (!PathIsDirectory(folder))
        SHCreateDirectoryEx(nullptr, folder, nullptr);
    std::ofstream out(vel::NativePath(path), std::ios::binary | std::ios::trunc);
    // The flush forces buffered bytes out now, so a full disk shows in the result instead of being
    // lost in the destructor.
    return out && out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) && out.flush();
}

} // namespace

int CVelImageOprate::SaveImage(CppSQLite3DB* db, CString strCode)
{
    CString name;
    name.Format(L"%s.jpg", strCode.GetString());
    std::string bytes;
    // Read first: a missing file must not cost the picture already stored.
    if (!ReadWhole(PictureFile(name), bytes)) {
        CSuperLog::WriteLog(L"SaveImage: cannot read " + PictureFile(name), CSuperLog::enLogInfoNormal, true);
        return 0;
    }
    CString code = SqlEscape(strCode), sql;
    // BEGIN stays outside the try: if it fails because the caller already has a transaction open,
    // the rollback below must not undo the caller's work.
    db->execDML(L"BEGIN TRANSACTION;");
    try {
        sql.Format(L"delete from T_UserPicture where PictureCode='%s'", code.GetString());
        db->execDML(sql);
        sql.Format(L"Insert into T_UserPicture(PictureCode,PicturePath,Picture) \t\t\t\t\t values ('%s','%s',?)",
                   code.GetString(), SqlEscape(name).GetString());
        // Declared inside the try, so unwinding destroys the statement before the handler issues
        // the rollback.
        CppSQLite3Statement st = db->compileStatement(sql);
        st.bind(1, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
        st.execDML();
        db->execDML(L"COMMIT TRANSACTION;");
    } catch (...) {
        db->execDML(L"ROLLBACK TRANSACTION;");
        throw;
    }
    // The old row was deleted above, so this finds the ID of the row just inserted.
    sql.Format(L"select ID from T_UserPicture where PictureCode='%s'", code.GetString());
    return db->execScalar(sql, 0);
}

int CVelImageOprate::SaveBase64Image(CppSQLite3DB*, CString strCode, CString strBase64)
{
    if (strBase64.IsEmpty())
        return 0;
    std::string text = vel::ToGbk(strBase64), bytes;
    // The source pumps everything through within its constructor and owns the attached decoder and
    // sink, so bytes is complete after this line and nothing needs deleting.
    CryptoPP::StringSource(text, true, new CryptoPP::Base64Decoder(new CryptoPP::StringSink(bytes)));
    CString name;
    name.Format(L"%s.jpg", strCode.GetString());
    if (!VelImageOprateWriteWhole(PictureFile(name), bytes))
        CSuperLog::WriteLog(L"SaveBase64Image: cannot write " + PictureFile(name), CSuperLog::enLogInfoNormal, true);
    // The result is 0 on every path; a failed write shows only in the log.
    return 0;
}

CString CVelImageOprate::GetIamgeBase64(CppSQLite3DB*, CString strCode)
{
    CString path;
    path.Format(L"%s\\%s.jpg", CUtil::GetPicturePath().GetString(), strCode.GetString());
    std::string bytes, text;
    if (!CUtil::FileIsExist(path) || !ReadWhole(path, bytes))
        return CString();
    // The false turns off line breaks, giving one unbroken line of Base64.
    CryptoPP::StringSource(bytes, true, new CryptoPP::Base64Encoder(new CryptoPP::StringSink(text), false));
    return CString(text);
}

// Returns the bare file name, not a path, and an empty string when the code has no row. An
// existing file is kept without comparing it to the blob.
CString CVelImageOprate::GetImage(CppSQLite3DB* db, CString strCode)
{
    CString sql;
    sql.Format(L"select * from T_UserPicture where PictureCode='%s'", SqlEscape(strCode).GetString());
    CppSQLite3Query q = db->execQuery(sql);
    if (q.eof())
        return CString();
    CString name = q.getStringField(L"PicturePath", L"");
    if (!CUtil::FileIsExist(PictureFile(name))) {
        std::vector<unsigned char> blob = q.getBlobBytes(q.fieldIndex(L"Picture"));
        if (!VelImageOprateWriteWhole(PictureFile(name), std::string(blob.begin(), blob.end())))
            CSuperLog::WriteLog(L"GetImage: cannot write " + PictureFile(name), CSuperLog::enLogInfoNormal, true);
    }
    q.finalize();
    return name;
}

// Removes the row only; the file stays in the folder, yet GetImage no longer finds the code.
// Database errors are swallowed.
int CVelImageOprate::DeleteImage(CppSQLite3DB* db, CString strCode)
{
    CString sql;
    sql.Format(L"delete from T_UserPicture where PictureCode='%s'", SqlEscape(strCode).GetString());
    try {
        db->execDML(sql);
    } catch (CppSQLite3Exception&) {
    }
    return 0;
}
