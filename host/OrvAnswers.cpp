/*
 * Turns a text of dialog answers into calls that queue them, in two passes. The first reads line
 * by line into a list of entries, where a dialog line opens a block that takes the following
 * answers until its end line. The second runs only when every line was accepted and hands the
 * entries over in file order, so an error anywhere queues nothing. QueueAnswersFile adds a
 * size-capped read of the file and puts its path before the error.
 */
#include "host/OrvAnswers.h"

#include "host/OrvTextInternal.h"
#include "platform/HeadlessDialogs.h"

#include <fstream>
#include <variant>
#include <vector>

namespace orvhost
{
namespace
{
using Entry = std::variant<vyxplatform::DialogAnswers, int, std::string, bool>;

// Takes 0 to 65535 and leaves out alone on failure.
bool Id(const std::string& w, int& out)
{
    long long v;
    if (!ParseInt(w, 0, 0xFFFF, v)) return false;
    out = int(v);
    return true;
}
} // namespace

bool QueueAnswersText(const std::string& text, std::string& error)
{
    using vyxplatform::DialogAction;
    std::vector<Entry> entries;
    // Points into entries, whose growth would invalidate it. That cannot happen while it is set,
    // because lines inside a block add to the dialog's own actions and never to entries.
    vyxplatform::DialogAnswers* open = nullptr;
    size_t lineNo = 0, pos = 0;
    std::vector<std::string> w;
    std::vector<bool> q;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (pos < text.size()) {
        ++lineNo;
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        if (end - pos > OrvAnswersLimits::kMaxLine) return fail("line too long");
        std::string line = text.substr(pos, end - pos);
        // Steps over the line break. For a last line without one, pos passes the size and the loop
        // ends.
        pos = end + 1;
        std::string why;
        if (!SplitOrvWords(line, OrvAnswersLimits::kMaxText, w, q, why)) return fail(why);
        // Blank lines and comments are skipped inside a dialog block too, and still count for the
        // line numbers in errors.
        if (w.empty() || w[0][0] == '#') continue;
        const std::string& k = w[0];
        int id = 0;
        long long v = 0;
        if (open) {
            if (k == "end" && w.size() == 1) {
                open = nullptr;
                continue;
            }
            if (open->actions.size() >= OrvAnswersLimits::kMaxActions) return fail("too many answers for one dialog");
            if (k == "check" && w.size() == 3 && Id(w[1], id) && ParseInt(w[2], 0, 1, v))
                open->actions.emplace_back(DialogAction::Check, id, int(v));
            else if (k == "text" && w.size() == 3 && q[2] && Id(w[1], id))
                open->actions.emplace_back(DialogAction::SetText, id, 0, w[2]);
            else if (k == "select" && w.size() == 3 && Id(w[1], id) && ParseInt(w[2], 0, 0xFFFF, v))
                open->actions.emplace_back(DialogAction::Select, id, int(v));
            else if (k == "press" && w.size() == 2 && Id(w[1], id))
                open->actions.emplace_back(DialogAction::Press, id);
            else
                return fail("bad dialog answer \"" + k + "\"");
            continue;
        }
        if (entries.size() >= OrvAnswersLimits::kMaxEntries) return fail("too many answers");
        if (k == "dialog" && w.size() == 2 && Id(w[1], id)) {
            entries.emplace_back(vyxplatform::DialogAnswers{id, {}});
            open = &std::get<vyxplatform::DialogAnswers>(entries.back());
        } else if (k == "message" && w.size() == 2 && ParseInt(w[1], 0, 0xFFFF, v)) {
            // The cast selects the variant's int alternative, which the second pass treats as a
            // message answer; a bool would be read as the strict setting.
            entries.emplace_back(int(v));
        } else if (k == "file" && w.size() == 2 && q[1]) {
            entries.emplace_back(w[1]);
        } else if (k == "strict" && w.size() == 2 && (w[1] == "on" || w[1] == "off")) {
            entries.emplace_back(w[1] == "on");
        } else {
            return fail("bad answer \"" + k + "\"");
        }
    }
    if (open) {
        ++lineNo;
        return fail("dialog " + std::to_string(open->dialogId) + " has no end");
    }
    for (Entry& e : entries) {
        if (auto* d = std::get_if<vyxplatform::DialogAnswers>(&e)) vyxplatform::QueueDialogAnswers(std::move(*d));
        else if (auto* m = std::get_if<int>(&e)) vyxplatform::QueueMessageBoxAnswer(*m);
        else if (auto* f = std::get_if<std::string>(&e)) vyxplatform::QueueFileDialogAnswer(std::move(*f));
        else vyxplatform::SetStrictDialogs(std::get<bool>(e));
    }
    return true;
}

bool QueueAnswersFile(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    // Ten thousand entries of full lines at most.
    constexpr size_t kMaxFile = size_t(64) << 20;
    std::string text;
    char buf[65536];
    // The last block is usually short, which makes read fail although bytes arrived; gcount keeps
    // them. A file of 100000 bytes comes as 65536 and then 34464.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, size_t(in.gcount()));
        if (text.size() > kMaxFile) {
            error = path + ": file too large";
            return false;
        }
    }
    if (!QueueAnswersText(text, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}
} // namespace orvhost
