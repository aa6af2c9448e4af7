/*
 * Builds the launcher page as one HTML string, with address buttons and a script that probes the
 * addresses, then hands it to writeToDesktop. Every student URL appears twice: XML-escaped in the
 * links and as a JSON literal in the script array.
 */
#include "docx/launcher.h"

#include "docx/desktop_file.h"
#include "docx/xml_text.h"
#include "base/json.h"
#include "base/text.h"

namespace qintara {
namespace {

constexpr const char* kLauncherTitle = "局域网Qintara教学仿真软件 · 学生端入口";
constexpr const char* kPageMainAddressLabel = "主接入地址";
constexpr const char* kPageSpareAddressLabel = "备用地址 %d";
constexpr const char* kOldBrowserWarning =
    "检测到旧版 IE 内核！请右键本文件选择【Chrome / Edge / 360极速模式】打开，或手动复制下方网址。";
constexpr const char* kConnecting = "正在自动连接教师机，请稍候...";
constexpr const char* kUseModernBrowser = "请使用现代浏览器点击或复制下方地址：";
constexpr const char* kProbeTimeout = "自动探测超时，请直接点击下方地址进入（或检查是否连入教室局域网）：";

constexpr const char* kStyle =
    "body{margin:0;padding:40px 16px;background:#f1f5f9;font-family:'Microsoft YaHei',sans-serif;color:#0f172a}"
    ".card{max-width:520px;margin:0 auto;padding:28px 24px;background:#fff;border:1px solid #e2e8f0;"
    "border-radius:12px;box-shadow:0 4px 16px rgba(15,23,42,.08);text-align:center}"
    "h1{font-size:20px;margin:0 0 16px}"
    "#status{color:#475569;margin:12px 0}"
    ".btn{display:block;width:100%;box-sizing:border-box;padding:14px 12px;background:#2563eb;color:#fff;"
    "font-weight:bold;text-decoration:none;border-radius:8px;word-break:break-all}"
    ".btn:hover{background:#1d4ed8}"
    "#warn{display:none;border:2px solid #dc2626;color:#dc2626;background:#fef2f2;padding:12px;"
    "border-radius:8px;margin-bottom:12px;font-weight:bold}";

// Probes every address at once by loading its QR image (the route every
// running server answers, with a time stamp against caches); the first image
// that loads sends the browser there. Written for old engines: no let, no
// arrow functions.
constexpr const char* kScriptFormat =
    "(function(){"
    "var urls=[%s];"
    "var statusLine=document.getElementById('status');"
    "function say(text){statusLine.innerHTML='';statusLine.appendChild(document.createTextNode(text));}"
    "if(!window.EventSource){document.getElementById('warn').style.display='block';say(%s);return;}"
    "var jumped=false;"
    "function probe(u){var img=new Image();"
    "img.onload=function(){if(jumped){return;}jumped=true;window.location.replace(u);};"
    "img.src=u+'/api/qr.svg?t='+new Date().getTime();}"
    "for(var i=0;i<urls.length;i++){probe(urls[i]);}"
    "setTimeout(function(){if(!jumped){say(%s);}},2500);"
    "})();";

// A script string literal: JSON string escaping, which also writes < > & as
// \u003c \u003e \u0026 so that no text can close the script element.
std::string scriptLiteral(const std::string& text) { return toJSONText(Json(text)); }

}  // namespace

// Each URL adds a literal to the script's array and a button link, so both lists keep the input
// order.
std::string buildLauncherHTML(const std::string& title, const std::vector<std::string>& studentUrls) {
  std::string literals;
  std::string links;
  for (size_t i = 0; i < studentUrls.size(); ++i) {
    // The literals are comma-separated, so two URLs give "a","b" inside urls=[...].
    if (i > 0) literals += ",";
    literals += scriptLiteral(studentUrls[i]);
    // Index 0 is the main address; index 2 gets the spare label numbered 2.
    const std::string label = i == 0 ? kPageMainAddressLabel : strf(kPageSpareAddressLabel, static_cast<int>(i));
    // The same escaped text goes into the href attribute and into the visible label, so a quote in
    // a URL cannot end the attribute.
    const std::string address = xmlEscape(studentUrls[i]);
    links += strf("<p><a class=\"btn\" href=\"%s\">%s：%s</a></p>", address.c_str(), label.c_str(), address.c_str());
  }
  const std::string escapedTitle = xmlEscape(title);
  // The three %s slots receive the body of the URL array, the text shown when EventSource is
  // missing, and the timeout text. All three are already literals, so the format adds no quotes.
  const std::string script = strf(kScriptFormat, literals.c_str(), scriptLiteral(kUseModernBrowser).c_str(),
                                  scriptLiteral(kProbeTimeout).c_str());

  std::string html = "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"UTF-8\">";
  // Asks Internet Explorer for its newest document mode.
  html += "<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">";
  html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">";
  html += "<title>" + escapedTitle + "</title><style>" + kStyle + "</style></head><body><div class=\"card\">";
  html += "<h1>" + escapedTitle + "</h1>";
  // This block stays hidden by the #warn style until the script finds no EventSource.
  html += strf("<div id=\"warn\">%s</div>", kOldBrowserWarning);
  // The script rewrites this paragraph through its id, replacing the connecting text.
  html += strf("<p id=\"status\">%s</p>", kConnecting);
  html += links;
  // The script comes after the card so that the warn and status elements exist when it runs.
  html += "</div><script>" + script + "</script></body></html>";
  return html;
}

DesktopDocument launcherForDesktop(const ServerContext& ctx) {
  // Uses the fixed title and the server's addresses, falling back to the loopback address.
  return {kLauncherFileName, buildLauncherHTML(kLauncherTitle, studentAddressesOrLoopback(ctx))};
}

Result<std::string> saveLauncherHTMLToDesktop(const ServerContext& ctx) {
  return writeToDesktop(ctx, launcherForDesktop(ctx));
}

}  // namespace qintara
