#pragma once

#include <cstdint>
#include <string>

namespace scrivlet {

// A range of the editor's text in UTF-16 code units.
struct TextRange {
    int64_t location = 0;
    int64_t length = 0;
    bool operator==(const TextRange&) const = default;
};

// The text engine under the editor, as the editor's logic sees it. Positions are UTF-16 code
// units of the whole text; the implementation converts to its own. Main thread only.
class TextSystem {
public:
    // Calls from the text engine to the editor's logic.
    class Delegate {
    public:
        virtual ~Delegate() = default;
        // Before a change; the delegate may refuse it.
        virtual bool shouldChangeText(TextRange range, const std::string& replacement) = 0;
        // After every change of the text, made by the user or through `replace`.
        virtual void textDidChange() = 0;
        virtual void selectionDidChange() = 0;
    };

    virtual ~TextSystem() = default;
    virtual void setDelegate(Delegate* delegate) = 0;

    // The whole text, as UTF-8.
    virtual std::string text() const = 0;
    virtual int64_t length() const = 0;
    // Puts a document's text in place. `keepUndo` keeps the history (the step can be undone);
    // otherwise the history starts afresh. Change calls made meanwhile are the delegate's to
    // ignore. False when the engine could not take the text whole (it then holds something
    // else, and nothing it holds may be taken for the document's text).
    virtual bool setText(const std::string& text, bool keepUndo) = 0;
    // Whether the user may change the text.
    virtual void setEditable(bool editable) = 0;
    // An edit on the user's behalf: asks the delegate, replaces, announces; undoable. False when
    // the delegate refused.
    virtual bool replace(TextRange range, const std::string& replacement) = 0;

    virtual TextRange selectedRange() const = 0;
    virtual void setSelectedRange(TextRange range) = 0;

    virtual void scrollToTop() = 0;
};

} // namespace scrivlet
