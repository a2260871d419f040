// What the image-space client sends and reads, byte for byte: the upload address and body, the
// publishing form, the check query, the header blocks and addresses of the publishing system
// and the batch delete, and the values cut out of the answers.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/text/encoding.h"
#include "base/text/gbk_search.h"
#include "imagespace/session/folder_list.h"
#include "imagespace/session/marketplace.h"
#include "imagespace/session/publishing_form.h"
#include "imagespace/upload/protection_texts.h"
#include "imagespace/upload/upload_request.h"

namespace picmove::imagespace {
namespace {

// The port in the publishing host shows that it is kept both in addresses and in the Host header,
// while the manager host goes without one.
Marketplace test_market() {
    Marketplace market;
    market.manager_host = "manager.test";
    market.publish_host = "publish.test:8443";
    return market;
}

TEST(UploadRequest, AddressHoldsItsItemsInOrderAndResizesOnlyForAWidth) {
    // The width is text, and "0" stands for no resizing: the compress and resizeWidth items are
    // then left out entirely instead of being sent with a zero.
    struct Case {
        const char* width;
        UploadTarget target;
        const char* expected;
    };
    // The target holds folder id, public flag and watermark flag, but the address puts the
    // watermark first: {"123", "false", "true"} gives watermark=true and, at the end,
    // isPublic=false. The two flags differ in each case, so swapping them would be noticed. In the
    // last case "&", "=" and "#" become %26, %3D and %23; a raw "#" would start the fragment and
    // cut off the items after it.
    const Case cases[] = {
        {"0",
         {"123", "true", "false"},
         "https://up.test:9000//api/upload.api?appkey=tu&folderId=123&watermark=false"
         "&_input_charset=utf-8&isPublic=true"},
        {"620",
         {"123", "false", "true"},
         "https://up.test:9000//api/upload.api?appkey=tu&folderId=123&watermark=true"
         "&_input_charset=utf-8&compress=true&resizeWidth=620&isPublic=false"},
        // A folder id from the manager page cannot add items to the query.
        {"0",
         {"7&isPublic=false#", "true", "false"},
         "https://up.test:9000//api/upload.api?appkey=tu&folderId=7%26isPublic%3Dfalse%23"
         "&watermark=false&_input_charset=utf-8&isPublic=true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(upload_address("up.test:9000", c.target, c.width), c.expected);
    }
}

// The picture is built with an explicit length of 16 because it contains zero bytes, at which a
// length taken from the literal would stop. The comparison then shows that the body carries the
// bytes after them too.
TEST(UploadRequest, BodyIsTheTemplateWithThePictureInPlaceOfThePlaceholder) {
    // A PNG, zero bytes and all, still goes as 123.jpg of type image/jpeg.
    const std::string png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
    // This is the line as it stands in the body: the two dashes that multipart puts before a
    // boundary, then the boundary itself, which begins with 27 more dashes. The closing line adds
    // two dashes at its end.
    const std::string delimiter = "-----------------------------7e137ad17047c";
    // The first part, "name", has an empty value, so its blank line is followed directly by the
    // line break that belongs to the next delimiter.
    const std::string expected =
        "\r\n" + delimiter +
        "\r\n"
        "Content-Disposition: form-data; name=\"name\"\r\n"
        "\r\n"
        "\r\n" +
        delimiter +
        "\r\n"
        "Content-Disposition: form-data; name=\"file\"; filename=\"123.jpg\"\r\n"
        "Content-Type: image/jpeg\r\n"
        "\r\n" +
        png + "\r\n" + delimiter + "--\r\n";
    EXPECT_EQ(upload_body(png), expected);
    // The frame has a fixed size: three delimiters of 42 bytes make 126, and the headers, line
    // breaks and closing dashes add 154, together 280. The 16 bytes of this picture give 296, so a
    // picture cut at a zero byte would show up here as well.
    EXPECT_EQ(upload_body(png).size(), png.size() + 280);
    // An empty picture still yields the complete frame; the function does not refuse it.
    EXPECT_EQ(upload_body("").size(), 280u);
    // The header names the boundary without the two leading dashes of the delimiter, hence
    // substr(2). If header and body disagreed here, a server could not find the parts.
    EXPECT_EQ(std::string(kUploadContentType),
              "Content-Type: multipart/form-data; boundary=" + delimiter.substr(2));
}

TEST(UploadRequest, ResultCutsTheThreeValuesOutOfTheAnswer) {
    struct Case {
        const char* answer;
        const char* text;
    };
    // text() joins file id, size and address with commas, and a value that is not found stays
    // empty while its comma remains. An answer without "url" therefore gives "9001,20480,", and an
    // empty answer or a login page gives ",,". Bad input causes no error; the caller has to look
    // for an empty address, the case in which the upload step tries again.
    const Case cases[] = {
        {R"({"fileId":"9001","folderId":"5","size":"20480","pix":"620x620",)"
         R"("url":"https://img.test/i1/O1CN01_!!9.jpg","fileName":"123.jpg"})",
         "9001,20480,https://img.test/i1/O1CN01_!!9.jpg"},
        {R"({"fileId":"9001","folderId":"5","size":"20480","pix":"620x620"})", "9001,20480,"},
        {"", ",,"},
        {"<html>login</html>", ",,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(upload_result(c.answer).text(), c.text);
    }
}

// The form as the publishing page sends it, with placeholders for the signature and the token.
constexpr const char* kPublishingForm =
    "sellerActionBeginTime=1490946553851&doReSelectCategoryLimit=&J_BySearch=0&J_ByLateCatego"
    "ry=0&J_ByCategorySystem=1&J_SearchKey=&_fma.pu._0.ca=50010850&_fma.pu._0.cat=&action=upl"
    "oad%2FuploadAction&event_submit_do_input_auction_info=1&_fma.pu._0.i={signature}&_fma.pu"
    "._0.auc=547729181969&_fma.pu._0.x=&_fma.pu._0.a=b&_fma.pu._0.ti=&_fma.pu._0.pi=&_fma.pu."
    "_0.wi=&_fma.e._0.t=&_fma.e._0.p=&_fma.e._0.i=&_fma.e._0.s=&_fma.e._0.it=&_fma.e._0.d=&_f"
    "ma.e._0.o=&_fma.e._0.is=publish&_fma.e._0.ise=&_fma.e._0.b=&_fma.e._0.a=&_fma.e._0.se=&_"
    "fma.e._0.iso=&_fma.e._0.m=&_fma.e._0.pu=&_fma.e._0.in=&_fma.e._0.am=&_fma.e._0.cu=&isEdi"
    "t=false&isHaveImageExtra=&_fma.pu._0.d=&_fma.pu._0.pc=&_fma.pu._0.w=&_fma.pu._0.sh=&_fma"
    ".pu._0.she=&_fma.pu._0.q=1&_fma.pu._0.du=7&_fma.pu._0.stu=&_fma.pu._0.m=&_fma.pu._0.bu=5"
    "&%24group.incrementNum.key=&_fma.pu._0.pro=&_fma.pu._0.ci=&_fma.pu._0.shi=&_fma.pu._0.se"
    "c=0&_fma.pu._0.secu=0&_fma.pu._0.secur=0&_fma.pu._0.pa=1&_fma.pu._0.ha=0&_fma.pu._0.hav="
    "0&_fma.pu._0.secure=1&_fma.pu._0.auct=0&_fma.pu._0.sta=&=&_fma.pu._0.ed=false&_fma.pu._0"
    ".fr=&_fma.pu._0.sho=&_fma.pu._0.aut=&_fma.pu._0.b=1&oldDesc=&oldStory=&productRootCat=&p"
    "roductId=&oldCat=&oldSpuId=&oldCategoryProperty=&_fma.pu._0.isa=false&_fma.pu._0.po=&_fm"
    "a.pu._0.an=&_fma.pu._0.ou=&_fma.pu._0.aucti=&_fma.pu._0.buy=&_fma.pu._0.ec=&_fma.pu._0.e"
    "ca=&_fma.pu._0.n=&_fma.pu._0.isn=false&_fma.pu._0.isol=false&isZFBCertificatedUser=&ccSn"
    "=&ccIssuerDn=&ccSignedData=&_fma.pu._0.st=&_fma.pu._0.sk=&_fma.pu._0.gtr=&_fma.pu._0.g=&"
    "%24group.protocol.key=&_fma.pu._0.su=0&_fma.pu._0.auctio=&_fma.pu._0.auction=&userInnerS"
    "hopId=&userOuterShopId=&userInnerShopSiteId=&userOuterShopSiteId=&itemBarCode=&_fma.pu._"
    "0.isap=false&_fma.pu._0.co=&wirelessmpChoosed=&wirelessOption=&_fma.pu._0.se=&_fma.pu._0"
    ".sel=0&_fma.pu._0.qu=&_fma.pu._0.l=1&isSellingLightningConsignment=&lightningConsignment"
    "2=&isCustoemdSkuForbidDpcAuction=&tangramOriginalDesc=&_fma.pu._0.auctionm=&%24group.auc"
    "tionDepositMode.key=%24group.auctionDepositMode.value&%24group.auctionDepositModeDesc.ke"
    "y=%24group.auctionDepositModeDesc.value&%24group.auctionFixedDepositValue.key=%24group.a"
    "uctionFixedDepositValue.value&_fma.pu._0.rel=&distributionPageString=&distributionAssId="
    "&_fma.pu._0.etc=&_fma.pu._0.etce=&_fma.pu._0.exp=&_fma.pu._0.etcf=&_fma.pu._0.etcex=&_fm"
    "a.pu._0.ve=&_fma.pu._0.ov=&etc_network_id=&etc_obs=&etc_merchant_id=&etc_merchant_nick=&"
    "etc_has_pos=&etc_eticket=&etc_pool_id=&etc_pool_size=&wapDescEnable=&_fma.pu._0.pay=&_fm"
    "a.pu._0.payv=1&hasExtendForTicketItem=&_fma.pu._0.fa=&_fma.pu._0.far=&_fma.pu._0.farm=&_"
    "fma.pu._0.farmr=&isReselectCat=&_fma.pu._0.etcde=&_fma.pu._0.etcco=&_fma.pu._0.etcc=&_fm"
    "a.pu._0.etcd=&customCatId=&customCatName=&videoAsPicThum=&videoAsPicId=&videoAsPicDurati"
    "on=&pisAsVideoStatus=&subTitle=&frontPrice=&voucherPrice=&referencePrice=&_fma.pu._0.iso"
    "=0&isDeductible=&installment=&noticeParam=&itemNumId=547729181969&itemId=&title=&picUrl1"
    "=&picUrl2=&picUrl3=&picUrl4=&picUrl5=&picUrl6=&old_image_1=&isvId=&itemVideoId=&videoId="
    "&description=&shopCategoriesIdList=&prov=&city=&postageid=&haveInvoice=&deliveryEtc=&del"
    "iveryLogis=&verificationPay=&refund_check=&overduePay=&autoRefundCheck=&autoRefund=&etc_"
    "network_id=&etc_obs=&etc_merchant_id=&etc_merchant_nick=&etc_coupon=&isOptionPromoted=&s"
    "ubStockAtBuy=&auctionStatus=&_now=&_date=&_hour=&_minute=&auctionPoint=&promotedStatus=&"
    "guide=&orderLimit=&t_name1=&t_name2=&t_name3=&t_price1=&t_price2=&t_price3=&_fma.pu._0.e"
    "x=&is_global_stock=&gs_country=&gs_type=&shenbiPcDescHashCode=&shenbiWlDescHashCode=&_fm"
    "a.pu._0.cou=&_fma.pu._0.cour=&_fma.pu._0.cours=&_fma.pu._0.issu=false&%24%7Bgroup.foodTi"
    "tle.key%7D=%24%7Bgroup.foodTitle.value%7D&%24%7Bgroup.customsNumber.key%7D=%24%7Bgroup.c"
    "ustomsNumber.value%7D&%24%7Bgroup.edeclarationPicUrl.key%7D=%24%7Bgroup.edeclarationPicU"
    "rl.value%7D&%24%7Bgroup.healthyNumber.key%7D=%24%7Bgroup.healthyNumber.value%7D&%24%7Bgr"
    "oup.healthyPic.key%7D=%24%7Bgroup.healthyPic.value%7D&draftId=&cfProductId=&fenxiaoProdu"
    "ct=%24params.fenxiaoProduct&_tb_token_={token}";

std::string expected_form(const std::string& signature, const std::string& token) {
    return base::replace_all(base::replace_all(kPublishingForm, "{signature}", signature),
                             "{token}", token);
}

TEST(PublishingForm, CarriesTheSignatureAndTheTokenInItsFixedFields) {
    const std::string signature = std::string(106, 'S') + "%3D%3D";
    // This guards the expected text itself, since a slip in the long literal would otherwise look
    // like a fault in the form. Passing "{token}" as the token leaves that placeholder in place,
    // so the 4107 bytes include its 7 characters and the 112 of the signature.
    ASSERT_EQ(expected_form(signature, "{token}").size(), 4107u);
    // One field has neither name nor value and appears as a bare "=". It has to stay in the form
    // although it looks like a leftover.
    ASSERT_NE(std::string(kPublishingForm).find("&=&"), std::string::npos);

    // The two arguments are treated differently: the signature comes percent-encoded and goes in
    // unchanged, as encoding it again would turn %3D into %253D, while the token is encoded on the
    // way in.
    const std::string form = publishing_form(signature, "b7e3a1");
    EXPECT_EQ(form, expected_form(signature, "b7e3a1"));
    // Fields are separated by "&", so their number is the separators plus one: 228 of them make
    // 229 fields. A raw "&" from either argument would raise the count.
    EXPECT_EQ(std::count(form.begin(), form.end(), '&') + 1, 229);

    // Without a token the field is still sent, with an empty value at the very end of the form.
    const std::string without_token = publishing_form(signature, "");
    EXPECT_EQ(without_token, expected_form(signature, ""));
    EXPECT_TRUE(without_token.ends_with("&fenxiaoProduct=%24params.fenxiaoProduct&_tb_token_="));
    // A token cannot add fields to the form.
    EXPECT_TRUE(
        publishing_form(signature, "x&isEdit=true").ends_with("_tb_token_=x%26isEdit%3Dtrue"));
}

TEST(PublishingForm, TokenIsTheFormTokenCookieUpToItsSeparator) {
    struct Case {
        const char* cookies;
        const char* token;
    };
    // The value runs to the next ";" or, for the last cookie, to the end of the text. The name has
    // to match in its exact case. A missing cookie and an empty one both give "", so a caller
    // cannot tell them apart.
    const Case cases[] = {
        {"sid=1; cna=2", ""},
        {"sid=1; _tb_token_=e3f7a9; cna=2", "e3f7a9"},
        {"sid=1; _tb_token_=e3f7a9", "e3f7a9"},
        {"_tb_token_=; sid=1", ""},
        {"sid=1; _TB_TOKEN_=e3f7a9", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cookies);
        EXPECT_EQ(form_token(c.cookies), c.token);
    }
}

TEST(ProtectionTexts, AddressesAndHeaderBlocks) {
    const Marketplace market = test_market();
    EXPECT_EQ(publishing_form_address(market),
              "https://publish.test:8443/auction/publish/publish.htm");
    // The charset items are part of this address, and check_query does not repeat them.
    EXPECT_EQ(data_service_address(market),
              "https://publish.test:8443/auction/container/get_data.htm"
              "?_input_charset=utf-8&_output_charset=utf-8");
    // The id is followed by another item, so the end of file_ids can be recognised by its "&".
    EXPECT_EQ(batch_delete_address(market, "123"),
              "https://manager.test/redaction/redaction/json.json"
              "?cmd=json_batch_delete&file_ids=123&_input_charset=utf-8");
    // The id is encoded, so "1&cmd=x" becomes 1%26cmd%3Dx and the request keeps its single cmd
    // item.
    EXPECT_EQ(batch_delete_address(market, "1&cmd=x"),
              "https://manager.test/redaction/redaction/json.json"
              "?cmd=json_batch_delete&file_ids=1%26cmd%3Dx&_input_charset=utf-8");
    const std::string agent =
        "User-Agent: Mozilla/5.0 (Windows NT 6.1; WOW64; Trident/7.0; rv:11.0) like Gecko";
    // The lines are joined by CRLF, and the last one has none. The Host line must carry the same
    // host and port as the address of the request.
    EXPECT_EQ(publishing_headers(market),
              "Content-Type: application/x-www-form-urlencoded; charset=UTF-8\r\n"
              "Accept: application/json, text/javascript, */*; q=0.01\r\n"
              "Accept-Language: zh-CN\r\n" +
                  agent +
                  "\r\n"
                  "Host: publish.test:8443\r\n"
                  "Connection: Keep-Alive");
    // Unlike the publishing headers, these add a Referer, built from the manager host, and an
    // Accept-Encoding line. The order of the lines is part of the comparison.
    EXPECT_EQ(delete_headers(market),
              "Content-Type: application/x-www-form-urlencoded; charset=UTF-8\r\n"
              "Accept: application/json, text/javascript, */*; q=0.01\r\n"
              "Referer: https://manager.test/redaction/manager.htm"
              "?spm=686.1000925.a1zvx.d54.FsGLd1\r\n"
              "Accept-Language: zh-CN\r\n"
              "Accept-Encoding: gzip, deflate\r\n" +
                  agent +
                  "\r\n"
                  "Host: manager.test\r\n"
                  "Connection: Keep-Alive");
}

TEST(ProtectionTexts, CheckQueryNamesThePictureByItsFileName) {
    struct Case {
        const char* item_id;
        const char* address;
        const char* query;
    };
    // The picture is named by what follows the last slash of its address. If nothing follows it,
    // or there is no slash at all, pic stays empty but the item is still sent. Item id and file
    // name are both encoded, so "1&pos=9" becomes 1%26pos%3D9 and the real pos=0 remains the only
    // one; "_" and "!" pass through unchanged.
    const Case cases[] = {
        {"5477", "https://img.test/i2/1/O1CN01x_!!1.jpg",
         "catId=50010850&module=imgProtect&itemId=5477&pos=0&pic=O1CN01x_!!1.jpg"},
        {"", "https://img.test/i2/", "catId=50010850&module=imgProtect&itemId=&pos=0&pic="},
        {"5477", "no-slash.jpg", "catId=50010850&module=imgProtect&itemId=5477&pos=0&pic="},
        {"1&pos=9", "https://img.test/a&pic=b.jpg",
         "catId=50010850&module=imgProtect&itemId=1%26pos%3D9&pos=0&pic=a%26pic%3Db.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(check_query(c.item_id, c.address), c.query);
    }
}

TEST(ProtectionTexts, ItemIdAndVerdictOfTheAnswers) {
    EXPECT_EQ(item_id_of("x?itemId=547729&catId=50010850"), "547729");
    EXPECT_EQ(item_id_of("itemId=547729"), "");
    EXPECT_EQ(item_id_of(""), "");
}

net::HttpReply whole_answer(long status, std::string final_address, std::string body) {
    net::HttpReply reply;
    reply.completed = true;
    reply.status = status;
    reply.final_address = std::move(final_address);
    reply.body = std::move(body);
    return reply;
}

// A picture is deleted on the check's word alone: only the data service's own answer may say it
// is protected, and anything else leaves the picture as it is.
TEST(ProtectionTexts, OnlyTheDataServicesOwnAnswerCanProtectAPicture) {
    const Marketplace market = test_market();
    const std::string service = data_service_address(market);
    net::HttpReply no_answer;
    no_answer.error = "连不上服务器，错误 7";
    struct Case {
        const char* name;
        net::HttpReply reply;
        CheckVerdict verdict;
    };
    const Case cases[] = {
        {"pass", whole_answer(200, service, R"({"imgProtect":"pass"})"), CheckVerdict::passed},
        {"pass inside a word", whole_answer(200, service, R"({"result":"bypassed"})"),
         CheckVerdict::passed},
        {"no pass", whole_answer(200, service, R"({"imgProtect":"PASS"})"),
         CheckVerdict::without_pass},
        {"the query in another order",
         whole_answer(200, service.substr(0, service.find('?')) + "?x=1", R"({"r":"deny"})"),
         CheckVerdict::without_pass},
        {"a service error", whole_answer(500, service, "error"), CheckVerdict::not_checked},
        {"a login page", whole_answer(200, service, "<html>login</html>"),
         CheckVerdict::not_checked},
        {"a page after white space and a byte-order mark",
         whole_answer(200, service, "\xEF\xBB\xBF \r\n<!DOCTYPE html><p>x"),
         CheckVerdict::not_checked},
        {"sent on to the login", whole_answer(200, "https://login.test/member/login.jhtml", "{}"),
         CheckVerdict::not_checked},
        {"an empty answer", whole_answer(200, service, ""), CheckVerdict::not_checked},
        {"no answer", no_answer, CheckVerdict::not_checked},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(verdict_of(c.reply, market), c.verdict);
        EXPECT_EQ(not_checked_reason(c.reply, market).empty(),
                  c.verdict != CheckVerdict::not_checked);
    }
}

TEST(UploadTexts, OnlyAWholeAnswerWithAPlainAddressIsUsable) {
    const std::string good = "https://img.alicdn.com/imgextra/i1/22/O1CN01x_!!22-0-tps.jpg";
    const auto answer_with = [](long status, const std::string& url) {
        return whole_answer(status, "",
                            R"({"fileId":"77","folderId":"1","size":"9","pix":"1x1","url":")" +
                                url + R"(","fileName":"123.jpg"})");
    };
    net::HttpReply refused_certificate;
    refused_certificate.failure = net::ReplyFailure::certificate;
    refused_certificate.error = "SSL peer certificate was not OK";
    struct Case {
        const char* name;
        net::HttpReply reply;
        std::optional<engine::FailureKind> failure;
        std::string file_id;
    };
    const Case cases[] = {
        {"a plain address", answer_with(200, good), std::nullopt, "77"},
        {"every mark of an address", answer_with(200, "http://h/a-b._~%20/?#&=+:@!$,*[]"),
         std::nullopt, "77"},
        {"a quote would end the package's cell", answer_with(200, "https://h/a\"b.jpg"),
         engine::FailureKind::address_refused, "77"},
        {"a script", answer_with(200, "javascript:alert(1)"), engine::FailureKind::address_refused,
         "77"},
        {"a space", answer_with(200, "https://h/a b.jpg"), engine::FailureKind::address_refused,
         "77"},
        {"a file id without url",
         whole_answer(200, "", R"({"fileId":"78","folderId":"1","size":"9","pix":"1"})"),
         engine::FailureKind::no_address, "78"},
        {"the marketplace's message",
         whole_answer(200, "", R"({"success":false,"message":"图片太大"})"),
         engine::FailureKind::upload_refused, ""},
        {"an error status", answer_with(502, good), engine::FailureKind::http_status, "77"},
        {"a refused certificate", refused_certificate, engine::FailureKind::certificate_refused,
         ""},
        {"a scheme in capitals", answer_with(200, "HTTPS://h/a.jpg"), std::nullopt, "77"},
        {"a scheme in capitals without its slashes", answer_with(200, "HTTP:h/a.jpg"),
         engine::FailureKind::address_refused, "77"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const UploadVerdict verdict = upload_verdict(c.reply);
        EXPECT_EQ(verdict.values.file_id, c.file_id);
        ASSERT_EQ(verdict.failure.has_value(), c.failure.has_value());
        if (c.failure) {
            EXPECT_EQ(verdict.failure->kind, *c.failure);
        }
    }
    EXPECT_EQ(engine::reason_text(*upload_verdict(cases[6].reply).failure),
              "原因：图片空间拒绝了上传：图片太大");
}

TEST(FolderList, NamesAndIdsOfTheSameObjectInPageOrder) {
    struct Case {
        const char* name;
        std::string page;
        std::vector<std::pair<std::string, std::string>> folders;  // name, id
    };
    // The page is GBK, and a marker never starts on the second byte of a character.
    const std::string description = base::utf8_to_gbk("描述图");
    const std::string main_picture = base::utf8_to_gbk("主图");
    const Case cases[] = {
        {"two folders",
         R"([{"name":")" + description + R"(","id":"11","type":"0"},{"name":"  )" + main_picture +
             R"( ","id":"12","type":"0"}])",
         {{description, "11"}, {main_picture, "12"}}},
        {"a name without its right marker ends the folders",
         R"([{"name":"a","id":"1","type":"0"},{"name":"b"}])",
         {{"a", "1"}}},
        {"the id key in capitals is not recognised", R"([{"name":"a","ID":"1","type":"0"}])", {}},
        {"the login page", "<html>login</html>", {}},
        // Read as GBK, the last byte of 页 would swallow the quote of the right marker.
        {"a page in UTF-8",
         R"([{"name":"详情页","id":"21","type":"0"},{"name":"　主图 ","id":"22","type":"0"}])",
         {{base::utf8_to_gbk("详情页"), "21"}, {base::utf8_to_gbk("主图"), "22"}}},
        // Paired by position, the empty name shifted every later id onto the wrong name.
        {"a name that trims to nothing keeps its own id",
         R"([{"name":"a","id":"1","type":"0"},{"name":"  ","id":"2","type":"0"},)"
         R"({"name":"c","id":"3","type":"0"}])",
         {{"a", "1"}, {"", "2"}, {"c", "3"}}},
        {"an object without an id gives no folder and lends no name",
         R"([{"name":"a","type":"0"},{"name":"b","id":"2","type":"0"}])",
         {{"b", "2"}}},
        {"an empty id gives no folder", R"([{"name":"a","id":" ","type":"0"}])", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, std::string>> found;
        for (const Folder& folder : folders_of(c.page)) {
            found.emplace_back(folder.name, folder.id);
        }
        EXPECT_EQ(found, c.folders);
    }
    EXPECT_EQ(folder_caption({"", "2"}), "2");
    EXPECT_EQ(folder_caption({description, "11"}), "描述图");
}

}  // namespace
}  // namespace picmove::imagespace
