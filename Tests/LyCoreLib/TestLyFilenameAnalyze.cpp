#include "LyFilename.h"
#include "LyStringFormat.h"
#include <gtest/gtest.h>
#include <string>

namespace
{
std::wstring Text(const LyString& str)
{
    return {static_cast<const wchar_t*>(str), static_cast<size_t>(str.GetLength())};
}
} // namespace

// ---- Local names

struct LOCAL_CASE
{
    const wchar_t* pText;
    const wchar_t* pDrive;
    const wchar_t* pPath;
    const wchar_t* pName;
    const wchar_t* pExtension;
};

const LOCAL_CASE s_aryLocals[] = {
    {L"/a/b.txt", L"/", L"a/", L"b", L"txt"},
    {L"/a.b/c", L"/", L"a.b/", L"c", L""},
    {L"/a/b.tar.gz", L"/", L"a/", L"b.tar", L"gz"},
    {L"/a/.hidden", L"/", L"a/", L"", L"hidden"},
    {L"/a/b.", L"/", L"a/", L"b", L""},
    {L"/a/..", L"/", L"a/", L"..", L""},
    {L"/a/.", L"/", L"a/", L".", L""},
    {L"..", L"", L"", L"..", L""},
    {L"/a/...", L"/", L"a/", L"..", L""},
    {L"/a/x.", L"/", L"a/", L"x", L""},
    {L"/a/b/", L"/", L"a/b/", L"", L""},
    {L"/", L"/", L"", L"", L""},
    {L"", L"", L"", L"", L""},
    {L"b.txt", L"", L"", L"b", L"txt"},
    {L"a/b.txt", L"", L"a/", L"b", L"txt"},
    {L"a?b/c?.txt", L"", L"a?b/", L"c?", L"txt"}, // no query in a local name
    // Devices
    {L"/dev/sr0/Track05.cda", L"/dev/sr0", L"/", L"Track05", L"cda"},
    {L"/DEV/sr0/a/b.cda", L"/DEV/sr0", L"/a/", L"b", L"cda"},
    {L"/dev/sr0", L"/dev/sr0", L"", L"", L""},
    {L"/dev/sr0/", L"/dev/sr0", L"/", L"", L""},
    {L"/dev/", L"/", L"dev/", L"", L""},
    {L"/dev", L"/", L"", L"dev", L""},
    {L"/device.zip", L"/", L"", L"device", L"zip"},
    {L"/devices/a.zip", L"/devices", L"/", L"a", L"zip"},
    // Backslash forms
    {L"C:\\a\\b.txt", L"C:", L"\\a\\", L"b", L"txt"},
    {L"c:b.txt", L"c:", L"", L"b", L"txt"},
    {L"C:/a\\b.txt", L"C:", L"/a\\", L"b", L"txt"},
    {L"C:", L"C:", L"", L"", L""},
    {L"1:\\a", L"", L"1:\\", L"a", L""},
    {L"\\\\host\\share\\a\\b.txt", L"\\\\host\\share", L"\\a\\", L"b", L"txt"},
    {L"\\\\host\\share", L"\\\\host\\share", L"", L"", L""},
    {L"\\\\host", L"\\\\host", L"", L"", L""},
    {L"\\\\", L"", L"\\\\", L"", L""},
    {L"\\a\\b.txt", L"", L"\\a\\", L"b", L"txt"},
    // The name for system calls is what is split
    {L"file:///a/b%20c.txt", L"/", L"a/", L"b c", L"txt"},
    {L"/a/b.flac;3", L"/", L"a/", L"b", L"flac"},
};

TEST(LyFilenameAnalyzeLocal, GivesDrivePathNameAndExtension)
{
    for (const LOCAL_CASE& row : s_aryLocals)
    {
        LyString strDrive;
        LyString strPath;
        LyString strName;
        LyString strExtension;
        LyFilename(row.pText).AnalyzeFilename(&strDrive, &strPath, &strName, &strExtension, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(Text(strDrive), row.pDrive) << row.pText;
        EXPECT_EQ(Text(strPath), row.pPath) << row.pText;
        EXPECT_EQ(Text(strName), row.pName) << row.pText;
        EXPECT_EQ(Text(strExtension), row.pExtension) << row.pText;
    }
}

TEST(LyFilenameAnalyzeLocal, LeavesNothingInTheOtherOutputs)
{
    LyString aryOthers[] = {L"a", L"b", L"c", L"d", L"e"};
    bool bIsURL = true;
    int nPort = 7;
    LyFilename(L"/u:p@h:8/b?c")
        .AnalyzeFilename(nullptr, nullptr, nullptr, nullptr, &aryOthers[0], &bIsURL, &aryOthers[1], &aryOthers[2],
                         &aryOthers[3], &nPort, &aryOthers[4]);
    for (const LyString& str : aryOthers)
        EXPECT_TRUE(str.IsEmpty());
    EXPECT_FALSE(bIsURL);
    EXPECT_EQ(nPort, 0);
}

// ---- URLs

struct URL_CASE
{
    const wchar_t* pText;
    const wchar_t* pDrive;
    const wchar_t* pPath;
    const wchar_t* pName;
    const wchar_t* pExtension;
    const wchar_t* pQuery;
    const wchar_t* pUser;
    const wchar_t* pPassword;
    const wchar_t* pServer;
    int nPort;
    const wchar_t* pServerPath;
};

const URL_CASE s_aryURLs[] = {
    {L"http://me:secret@host.org:8080/a/b.mp3?x=1&y=2", L"http://", L"me:secret@host.org:8080/a/", L"b", L"mp3",
     L"x=1&y=2", L"me", L"secret", L"host.org", 8080, L"/a/"},
    {L"http://host/b.mp3", L"http://", L"host/", L"b", L"mp3", L"", L"", L"", L"host", 0, L"/"},
    {L"http://host.org", L"http://", L"", L"host", L"org", L"", L"", L"", L"host.org", 0, L""},
    {L"http://host/a?b?c", L"http://", L"host/", L"a?b", L"", L"c", L"", L"", L"host", 0, L"/"},
    {L"http://host/a?b/c.d", L"http://", L"host/", L"a", L"", L"b/c.d", L"", L"", L"host", 0, L"/"},
    {L"ftp://me@host/", L"ftp://", L"me@host/", L"", L"", L"", L"me", L"", L"host", 0, L"/"},
    {L"ftp://me:a:b@host/", L"ftp://", L"me:a:b@host/", L"", L"", L"", L"me", L"a", L"host", 0, L"/"},
    {L"ftp://a@b:c@host/", L"ftp://", L"a@b:c@host/", L"", L"", L"", L"a@b", L"c", L"host", 0, L"/"},
    {L"ftp://@host:/", L"ftp://", L"@host:/", L"", L"", L"", L"", L"", L"host", 0, L"/"},
    {L"http://h:80\\a\\b.c", L"http://", L"h:80\\a\\", L"b", L"c", L"", L"", L"", L"h", 80, L"\\a\\"},
    {L"http://h/a/..", L"http://", L"h/a/", L"..", L"", L"", L"", L"", L"h", 0, L"/a/"},
    {L"cda://E:,5", L"cda://", L"", L"E:,5", L"", L"", L"", L"", L"E", 0, L""},
    {L"://", L"://", L"", L"", L"", L"", L"", L"", L"", 0, L""},
    {L"a?b://c", L"a?b://", L"", L"c", L"", L"", L"", L"", L"c", 0, L""},
};

TEST(LyFilenameAnalyzeURL, GivesEachPartToItsOutput)
{
    for (const URL_CASE& row : s_aryURLs)
    {
        LyString strDrive, strPath, strName, strExtension, strQuery, strUser, strPassword, strServer, strServerPath;
        bool bIsURL = false;
        int nPort = -5;
        LyFilename(row.pText).AnalyzeFilename(&strDrive, &strPath, &strName, &strExtension, &strQuery, &bIsURL,
                                              &strUser, &strPassword, &strServer, &nPort, &strServerPath);
        EXPECT_TRUE(bIsURL) << row.pText;
        EXPECT_EQ(Text(strDrive), row.pDrive) << row.pText;
        EXPECT_EQ(Text(strPath), row.pPath) << row.pText;
        EXPECT_EQ(Text(strName), row.pName) << row.pText;
        EXPECT_EQ(Text(strExtension), row.pExtension) << row.pText;
        EXPECT_EQ(Text(strQuery), row.pQuery) << row.pText;
        EXPECT_EQ(Text(strUser), row.pUser) << row.pText;
        EXPECT_EQ(Text(strPassword), row.pPassword) << row.pText;
        EXPECT_EQ(Text(strServer), row.pServer) << row.pText;
        EXPECT_EQ(nPort, row.nPort) << row.pText;
        EXPECT_EQ(Text(strServerPath), row.pServerPath) << row.pText;
    }
}

TEST(LyFilenameAnalyze, EveryOutputMayBeNull)
{
    for (const wchar_t* pText : {L"", L"/a/b.c", L"http://u:p@h:1/a?b"})
        LyFilename(pText).AnalyzeFilename(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr);
}

TEST(LyFilenameAnalyze, OutputMayBeTheNameItself)
{
    LyFilename filename(L"/a/b.txt");
    LyString strExtension;
    filename.AnalyzeFilename(&filename.m_strName, nullptr, nullptr, &strExtension);
    EXPECT_EQ(Text(filename.m_strName), L"/");
    EXPECT_EQ(Text(strExtension), L"txt");
}

// ---- Single parts

TEST(LyFilenameParts, UrlIsWhatHoldsTheMark)
{
    EXPECT_TRUE(LyFilename(L"http://a").GetIsURL());
    EXPECT_TRUE(LyFilename(L"file:///a").GetIsURL());
    EXPECT_FALSE(LyFilename(L"http:/a").GetIsURL());
    EXPECT_FALSE(LyFilename(L"").GetIsURL());
}

TEST(LyFilenameParts, PathIsDriveAndPath)
{
    const LyFilename filename(L"/dev/sr0/a/b.txt");
    LyString strPath(L"old");
    filename.GetPath(strPath);
    EXPECT_EQ(Text(strPath), L"/dev/sr0/a/");
    EXPECT_EQ(Text(filename.GetPath()), L"/dev/sr0/a/");
    EXPECT_EQ(Text(filename.GetDrive()), L"/dev/sr0");
    EXPECT_EQ(Text(filename.GetName()), L"b");
    EXPECT_EQ(Text(LyFilename(L"http://h/a/b.c").GetPath()), L"http://h/a/");
}

TEST(LyFilenameParts, FileTypeOverridesTheExtension)
{
    LyFilename filename(L"/a/b.txt");
    EXPECT_EQ(Text(filename.GetFileType()), L"txt");
    filename.m_Properties.SetProperty(L"FileType", L"mp3", false);
    EXPECT_EQ(Text(filename.GetFileType()), L"mp3");
    EXPECT_EQ(Text(filename.GetExtension(true)), L"mp3");
    EXPECT_EQ(Text(filename.GetExtension(false)), L"txt");
    filename.m_Properties.SetProperty(L"FileType", L"", false);
    EXPECT_EQ(Text(filename.GetFileType()), L"txt") << "an empty property overrides nothing";
}
