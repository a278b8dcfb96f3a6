#include "NginxServer.h"
#include "ReaderTesting.h"

namespace
{
class UrlReaderTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_strBytes = MakeBytes(3 * 1024 * 1024 + 5);
        s_pServer = new NginxServer;
        s_pServer->Write("large.bin", s_strBytes);
        s_pServer->Write("small.txt", "small text");
        s_pServer->Write("a b\xC3\xA4.txt", "umlaut");
        s_pServer->Write("empty.txt", "");
    }
    static void TearDownTestSuite()
    {
        delete s_pServer;
        s_pServer = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_pServer->GetIsRunning()) << "is nginx there?"; }
    static ReaderPtr Make(const std::string& strPath) { return MakeReader(s_pServer->GetURL(strPath)); }

    inline static NginxServer* s_pServer = nullptr;
    inline static std::string s_strBytes;
};
} // namespace

TEST_F(UrlReaderTest, ReadsAFile)
{
    const ReaderPtr pReader = Make("/files/small.txt");
    ASSERT_NE(pReader, nullptr);
    EXPECT_EQ(pReader->GetLength(), -1);
    EXPECT_FALSE(pReader->GetIsOpen());
    ASSERT_TRUE(pReader->Open());
    EXPECT_TRUE(pReader->GetIsOpen());
    EXPECT_TRUE(pReader->GetCanClose());
    EXPECT_FALSE(pReader->GetCanCancel());
    EXPECT_EQ(pReader->GetLength(), 10);
    EXPECT_FALSE(pReader->GetIsStream());
    EXPECT_EQ(ReadText(*pReader, 5), "small");
    EXPECT_EQ(pReader->GetPosition(), 5);
    EXPECT_EQ(ReadText(*pReader, 100), " text");
    EXPECT_EQ(ReadText(*pReader, 100), "");
    EXPECT_EQ(GetInfo(*pReader, L"Error"), "");
    pReader->Close();
    EXPECT_FALSE(pReader->GetIsOpen());
    EXPECT_EQ(ReadText(*pReader, 1), "");
    ASSERT_TRUE(pReader->Open());
    EXPECT_EQ(ReadAll(*pReader), "small text");
}

TEST_F(UrlReaderTest, NothingIsWritten)
{
    const ReaderPtr pReader = Make("/files/small.txt");
    EXPECT_FALSE(pReader->Create());
    ASSERT_TRUE(pReader->Open());
    EXPECT_EQ(pReader->Write("x", 1), 0);
    pReader->SetEndOfFile();
    char c;
    EXPECT_EQ(pReader->Read(nullptr, 1), 0);
    EXPECT_EQ(pReader->Read(&c, 0), 0);
    EXPECT_EQ(pReader->Read(&c, -1), 0);
    EXPECT_EQ(ReadAll(*pReader), "small text");
}

TEST_F(UrlReaderTest, LargeFileInReadsOfAllSizes)
{
    const ReaderPtr pReader = Make("/files/large.bin");
    for (const int nChunk : {777, 65536, 1024 * 1024, 4 * 1024 * 1024})
    {
        ASSERT_TRUE(pReader->Open());
        std::string strAll;
        for (std::string str = ReadText(*pReader, nChunk); !str.empty(); str = ReadText(*pReader, nChunk))
            strAll += str;
        EXPECT_TRUE(strAll == s_strBytes) << nChunk;
    }
}

TEST_F(UrlReaderTest, EmptyFileHasLengthZero)
{
    const ReaderPtr pReader = Make("/files/empty.txt");
    ASSERT_TRUE(pReader->Open());
    EXPECT_EQ(pReader->GetLength(), 0);
    EXPECT_EQ(ReadText(*pReader, 1), "");
}

TEST_F(UrlReaderTest, InfosTellOfTheAnswer)
{
    const ReaderPtr pReader = Make("/files/small.txt");
    for (const wchar_t* pName : {L"StatusCode", L"AllHeaders", L"Location", L"ContentEncoding", L"Error"})
        EXPECT_EQ(GetInfo(*pReader, pName), "") << "before Open";
    ASSERT_TRUE(pReader->Open());
    EXPECT_EQ(GetInfo(*pReader, L"StatusCode"), "200");
    const std::string strHeaders = GetInfo(*pReader, L"AllHeaders");
    EXPECT_EQ(strHeaders.substr(0, 16), "HTTP/1.1 200 OK\n");
    EXPECT_NE(strHeaders.find("\nContent-Type: text/plain\n"), std::string::npos);
    EXPECT_NE(strHeaders.find("\nContent-Length: 10\n"), std::string::npos);
    EXPECT_EQ(strHeaders.find('\r'), std::string::npos);
    EXPECT_EQ(strHeaders.back(), '\n');
    EXPECT_EQ(GetInfo(*pReader, L"Location"), "") << "nobody led elsewhere";
    EXPECT_EQ(GetInfo(*pReader, L"ContentEncoding"), "");
    EXPECT_EQ(GetInfo(*pReader, L"Unknown"), "");
    EXPECT_EQ(GetInfo(*pReader, nullptr), "");
    pReader->Close();
    EXPECT_EQ(GetInfo(*pReader, L"StatusCode"), "200") << "the infos outlive a Close";
}

TEST_F(UrlReaderTest, ErrorStatusDoesNotOpenButTellsItself)
{
    const struct
    {
        const char* pPath;
        const char* pStatus;
    } aryCases[] = {{"/status/404", "404"}, {"/status/500", "500"}, {"/files/missing", "404"}};
    for (const auto& row : aryCases)
    {
        const ReaderPtr pReader = Make(row.pPath);
        EXPECT_FALSE(pReader->Open());
        EXPECT_FALSE(pReader->GetIsOpen());
        EXPECT_EQ(pReader->GetLength(), -1);
        EXPECT_EQ(ReadText(*pReader, 1), "");
        EXPECT_EQ(GetInfo(*pReader, L"StatusCode"), row.pStatus);
        EXPECT_NE(GetInfo(*pReader, L"AllHeaders").find("Server: nginx"), std::string::npos);
        EXPECT_NE(GetInfo(*pReader, L"Error").find(row.pStatus), std::string::npos);
    }
}

TEST_F(UrlReaderTest, RedirectsAreFollowedAndTheirEndIsTold)
{
    for (const char* pPath : {"/redirect", "/relative", "/hops/10"})
    {
        const ReaderPtr pReader = Make(pPath);
        ASSERT_TRUE(pReader->Open()) << pPath;
        EXPECT_EQ(ReadAll(*pReader), "small text");
        EXPECT_EQ(GetInfo(*pReader, L"StatusCode"), "200");
        EXPECT_EQ(GetInfo(*pReader, L"Location"), s_pServer->GetURL("/files/small.txt"));
        EXPECT_EQ(GetInfo(*pReader, L"AllHeaders").find("302"), std::string::npos) << "of the last answer alone";
    }
}

TEST_F(UrlReaderTest, RedirectsHaveAnEnd)
{
    for (const char* pPath : {"/loop", "/hops/11"})
    {
        const ReaderPtr pReader = Make(pPath);
        EXPECT_FALSE(pReader->Open()) << pPath;
        EXPECT_EQ(GetInfo(*pReader, L"StatusCode"), "302");
        EXPECT_NE(GetInfo(*pReader, L"Error").find("redirect"), std::string::npos) << GetInfo(*pReader, L"Error");
    }
}

TEST_F(UrlReaderTest, RedirectsToOtherSchemesAreNotFollowed)
{
    for (const char* pPath : {"/toftp", "/tofile"})
    {
        const ReaderPtr pReader = Make(pPath);
        EXPECT_FALSE(pReader->Open()) << pPath;
        EXPECT_EQ(GetInfo(*pReader, L"StatusCode"), "302");
        EXPECT_NE(GetInfo(*pReader, L"Error").find("not followed"), std::string::npos) << GetInfo(*pReader, L"Error");
    }
}

TEST_F(UrlReaderTest, LocationOfAnAnswerThatLeadsNowhereIsTold)
{
    const ReaderPtr pReader = Make("/status/201");
    ASSERT_TRUE(pReader->Open());
    EXPECT_NE(GetInfo(*pReader, L"Location").find("/made"), std::string::npos);
    EXPECT_EQ(ReadAll(*pReader), "made");
}

TEST_F(UrlReaderTest, AnswerWithoutContent)
{
    const ReaderPtr pReader = Make("/status/204");
    ASSERT_TRUE(pReader->Open());
    EXPECT_EQ(GetInfo(*pReader, L"StatusCode"), "204");
    EXPECT_EQ(ReadAll(*pReader), "");
}

TEST_F(UrlReaderTest, EncodedBytesComeAsTheyAre)
{
    const ReaderPtr pReader = Make("/gzip/large.bin");
    pReader->SetDownloadParameters(L"INFO_HEADERS|Accept-Encoding: gzip");
    ASSERT_TRUE(pReader->Open());
    EXPECT_EQ(GetInfo(*pReader, L"ContentEncoding"), "gzip");
    EXPECT_EQ(pReader->GetLength(), -1) << "packed on the way, so nobody knows";
    EXPECT_TRUE(pReader->GetIsStream());
    EXPECT_EQ(ReadText(*pReader, 2), "\x1F\x8B");
    EXPECT_EQ(pReader->Seek(0, 2), -1) << "there is no end to count from";
    EXPECT_GT(ReadAll(*pReader).size(), s_strBytes.size() / 2);
    EXPECT_EQ(GetInfo(*pReader, L"Error"), "");
}

TEST_F(UrlReaderTest, NothingIsPackedUnasked)
{
    const ReaderPtr pReader = Make("/gzip/large.bin");
    ASSERT_TRUE(pReader->Open());
    EXPECT_EQ(GetInfo(*pReader, L"ContentEncoding"), "");
    EXPECT_TRUE(ReadAll(*pReader) == s_strBytes);
}

TEST_F(UrlReaderTest, BlanksAndUmlautsInTheAddress)
{
    for (const char* pPath : {"/files/a b\xC3\xA4.txt", "/files/a%20b%C3%A4.txt"})
    {
        const ReaderPtr pReader = Make(pPath);
        ASSERT_TRUE(pReader->Open()) << pPath;
        EXPECT_EQ(ReadAll(*pReader), "umlaut");
    }
    const ReaderPtr pReader = Make("/args?a b=c|d#gone");
    ASSERT_TRUE(pReader->Open());
    EXPECT_EQ(ReadAll(*pReader), "/args?a%20b=c|d");
}

TEST_F(UrlReaderTest, HeaderLinesAndNameOfTheProgram)
{
    const ReaderPtr pReader = Make("/ask");
    pReader->SetDownloadParameters(L"INFO_HEADERS|X-Test: one two\nX-Other: 3");
    pReader->SetProperty(L"Set Support ICY Metadata", L"1");
    pReader->SetProperty(L"READ_ONLY", L"1");
    ASSERT_TRUE(pReader->Open());
    const std::string strText = ReadAll(*pReader);
    EXPECT_EQ(strText.substr(0, 19), "GET|one two|Rondel/");
    EXPECT_EQ(strText.substr(strText.size() - 2), "||") << "neither song titles in the stream nor packing is asked for";
    pReader->SetDownloadParameters(L"INFO_HEADERS|User-Agent: Other");
    ASSERT_TRUE(pReader->Open());
    EXPECT_EQ(ReadAll(*pReader), "GET||Other||");
}

TEST_F(UrlReaderTest, BadHeaderLinesSendNothing)
{
    const ReaderPtr pReader = Make("/ask");
    pReader->SetDownloadParameters(L"INFO_HEADERS|X-Test: a\rX-Evil: b");
    EXPECT_FALSE(pReader->Open());
    EXPECT_NE(GetInfo(*pReader, L"Error").find("X-Test"), std::string::npos);
    EXPECT_EQ(GetInfo(*pReader, L"StatusCode"), "");
}

TEST_F(UrlReaderTest, DataIsPosted)
{
    const ReaderPtr pReader = Make("/post");
    std::string strData = "<xml/>";
    pReader->SetPostData(strData.data(), static_cast<int>(strData.size()));
    strData = "gone"; // the reader has its own
    pReader->SetDownloadParameters(L"HTTPREQUEST_TYPE|POST|INFO_HEADERS|Content-Type: text/xml\nAccept-Encoding: gzip");
    ASSERT_TRUE(pReader->Open());
    EXPECT_EQ(ReadAll(*pReader).substr(0, 4), "POST");
    EXPECT_NE(GetInfo(*pReader, L"AllHeaders").find("\nX-Body: <xml/>\n"), std::string::npos)
        << GetInfo(*pReader, L"AllHeaders");
    EXPECT_NE(GetInfo(*pReader, L"AllHeaders").find("\nX-Type: text/xml\n"), std::string::npos);
    EXPECT_TRUE(pReader->GetIsStream()) << "a request with data is made once";
    EXPECT_EQ(pReader->Seek(0, 0), -1);
}

TEST_F(UrlReaderTest, DataToAFileIsRefusedByTheServer)
{
    const ReaderPtr pReader = Make("/files/small.txt");
    pReader->SetPostData(const_cast<char*>("x"), 1);
    EXPECT_FALSE(pReader->Open());
    EXPECT_EQ(GetInfo(*pReader, L"StatusCode"), "405");
    pReader->SetPostData(nullptr, 0);
    EXPECT_TRUE(pReader->Open());
}

TEST_F(UrlReaderTest, LargeDataGoesWhole)
{
    std::string strData = MakeBytes(5 * 1024 * 1024);
    const ReaderPtr pPut = Make("/dav/put.bin");
    pPut->SetPostData(strData.data(), static_cast<int>(strData.size()));
    pPut->SetDownloadParameters(L"HTTPREQUEST_TYPE|PUT");
    ASSERT_TRUE(pPut->Open()) << GetInfo(*pPut, L"Error");
    EXPECT_EQ(GetInfo(*pPut, L"StatusCode"), "201");
    const ReaderPtr pGet = Make("/dav/put.bin");
    ASSERT_TRUE(pGet->Open());
    EXPECT_TRUE(ReadAll(*pGet) == strData);
    const ReaderPtr pDelete = Make("/dav/put.bin");
    pDelete->SetProperty(L"HTTPREQUEST_TYPE", L"DELETE");
    ASSERT_TRUE(pDelete->Open());
    EXPECT_EQ(GetInfo(*pDelete, L"StatusCode"), "204");
    EXPECT_FALSE(pGet->Open());
}

TEST_F(UrlReaderTest, HeadBringsTheLengthAlone)
{
    const ReaderPtr pReader = Make("/files/large.bin");
    pReader->SetProperty(L"HTTPREQUEST_TYPE", L"HEAD");
    ASSERT_TRUE(pReader->Open());
    EXPECT_EQ(pReader->GetLength(), static_cast<long long>(s_strBytes.size()));
    EXPECT_EQ(ReadText(*pReader, 100), "");
    pReader->SetDownloadParameters(L"");
    ASSERT_TRUE(pReader->Open());
    EXPECT_TRUE(ReadAll(*pReader) == s_strBytes);
}

TEST_F(UrlReaderTest, UserAndPasswordInTheAddressAreSentNotShown)
{
    const ReaderPtr pReader = MakeReader("http://user:secret@127.0.0.1:1/");
    EXPECT_FALSE(pReader->Open());
    EXPECT_EQ(GetInfo(*pReader, L"Error").find("secret"), std::string::npos);
    EXPECT_NE(GetInfo(*pReader, L"Error").find("127.0.0.1: no connection"), std::string::npos)
        << GetInfo(*pReader, L"Error");
}

TEST_F(UrlReaderTest, AddressesThatAreNoneFail)
{
    for (const char* pURL :
         {"http://", "http:///", "http://a b/", "http://[::1", "http://h:99999/", "http://127.0.0.1:0/"})
    {
        const ReaderPtr pReader = MakeReader(pURL);
        ASSERT_NE(pReader, nullptr) << pURL;
        EXPECT_FALSE(pReader->Open()) << pURL;
        EXPECT_NE(GetInfo(*pReader, L"Error"), "") << pURL;
    }
}

TEST_F(UrlReaderTest, DescriptorsAreGivenBack)
{
    (void)Make("/files/small.txt")->Open(); // what the transport opens once
    const int nBefore = dup(0);
    close(nBefore);
    for (int i = 0; i < 20; ++i)
    {
        const ReaderPtr pReader = Make("/files/large.bin");
        (void)pReader->Open();
        (void)ReadText(*pReader, 1000);
        (void)pReader->Open();
    }
    const int nAfter = dup(0);
    close(nAfter);
    EXPECT_EQ(nAfter, nBefore);
}
