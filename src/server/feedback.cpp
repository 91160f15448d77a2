#include "server/feedback.h"

#include "web/codec.h"
#include "web/text_ops.h"
#include "web/web_request.h"

namespace trovix {

namespace {

constexpr std::string_view kSuccessMarker = "{\"r\":0}";

}  // namespace

std::string contact_placeholder() { return std::string(21, ' ') + gbk("（QQ、微信、邮箱皆可）"); }
std::string content_placeholder() {
  return std::string(157, ' ') + gbk("如果您对软件有任何意见建议，请在此输入内容提交即可！");
}

bool contact_clears_on_click(std::string_view text) {
  return trim_text(text) == trim_text(contact_placeholder());
}
bool content_clears_on_click(std::string_view text) {
  return trim_text(text) == trim_text(content_placeholder());
}

std::string feedback_success_text() {
  return gbk("<<<数据提交成功，小编会不断对软件进行完善！\r\n  感谢您的支持！");
}
std::string feedback_failure_text() {
  return gbk("<<<数据提交结果：\r\n    数据提交失败，请直接点击上方联系作者！");
}
std::string feedback_empty_message() { return gbk("提交数据为空，请输入内容后重新提交！"); }
std::string feedback_empty_title() { return gbk("错误提示："); }

std::string feedback_document_utf8(std::string_view access_token, std::string_view content,
                                   std::string_view contact) {
  return "{\"cvs\":{\"i\":4168136,\"t\":\"jh3VmH\",\"s\":524434083,\"acc\":\"" +
         json_escape(gbk_to_utf8(access_token)) + "\",\"r\":\"\",\"c\":{\"cp\":{\"1172499\":\"" +
         json_escape(gbk_to_utf8(content)) + "\",\"200022177\":\"" +
         json_escape(gbk_to_utf8(contact)) + "\"}}}}";
}

std::string feedback_body(std::string_view document_utf8) {
  return "d=" + url_encode(document_utf8, false, false);
}

FeedbackOutcome submit_feedback(const FeedbackService& service, std::string_view content,
                                std::string_view contact) {
  // The form page comes first on every press, before anything is checked; its
  // answer is not read, only its cookies are kept for the POST.
  std::string cookies;
  web_request(service.address + std::string(kFormPagePath),
              {.returned_cookies = &cookies, .timeout_seconds = service.timeout_seconds});
  // Blanks alone (ASCII or full-width, as the text operations trim them) are
  // no suggestion; tabs and line breaks are text.
  if (trim_text(content).empty() || content == content_placeholder())
    return FeedbackOutcome::kEmptyData;
  const std::string body =
      feedback_body(feedback_document_utf8(service.access_token, content, contact));
  const Response answer = fetch(service.address + std::string(kSubmitPath),
                                {.method = Method::post,
                                 .body = body,
                                 .cookies = &cookies,
                                 .follow_redirects = false,
                                 .timeout_seconds = service.timeout_seconds});
  // An error status is a failure even when its page happens to hold the marker.
  return answer.ok() && find_text(answer.body, kSuccessMarker) > 0 ? FeedbackOutcome::kSucceeded
                                                                   : FeedbackOutcome::kFailed;
}

}  // namespace trovix
