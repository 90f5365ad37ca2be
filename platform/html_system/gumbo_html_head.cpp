/*
 * Picks the title and the meta entries out of an HTML page with gumbo. read() parses the bytes
 * into a tree, collect() walks it depth first and fills one Found on the way, and the tree is
 * freed before the result goes back.
 */
#include "platform/html_system/gumbo_html_head.h"

#include <gumbo.h>

namespace halvio {

namespace {

QString attribute(const GumboElement& element, const char* name) {
    const GumboAttribute* found = gumbo_get_attribute(&element.attributes, name);
    return found ? QString::fromUtf8(found->value) : QString();
}

// Joins the text below a node in document order; comments and other kinds of node add nothing.
QString nodeText(const GumboNode* node) {
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE)
        return QString::fromUtf8(node->v.text.text);
    if (node->type != GUMBO_NODE_ELEMENT)
        return {};
    QString out;
    const GumboVector& children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i)
        out += nodeText(static_cast<const GumboNode*>(children.data[i]));
    return out;
}

void collect(const GumboNode* node, HtmlHead::Found& found) {
    if (node->type != GUMBO_NODE_ELEMENT)
        return;
    const GumboElement& element = node->v.element;
    if (element.tag == GUMBO_TAG_META) {
        QString key = attribute(element, "property");
        if (key.isEmpty())
            key = attribute(element, "name");
        key = key.trimmed().toLower();
        const QString content = attribute(element, "content");
        // The first entry with content wins: of two "og:title" entries the second is ignored,
        // unless the first was blank.
        if (!key.isEmpty() && !content.trimmed().isEmpty() && !found.meta.contains(key))
            found.meta.insert(key, content);
    } else if (element.tag == GUMBO_TAG_TITLE && found.title.isEmpty()) {
        found.title = nodeText(node);
    } else if (element.tag == GUMBO_TAG_BODY) {
        return; // the details live in the head
    }
    for (unsigned i = 0; i < element.children.length; ++i)
        collect(static_cast<const GumboNode*>(element.children.data[i]), found);
}

} // namespace

HtmlHead::Found GumboHtmlHead::read(const QByteArray& html) {
    Found found;
    GumboOutput* output =
        gumbo_parse_with_options(&kGumboDefaultOptions, html.constData(), size_t(html.size()));
    if (!output)
        return found;
    collect(output->root, found);
    // Found holds QString copies, so nothing in it points into the freed tree.
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return found;
}

} // namespace halvio

// C linkage keeps the symbol's name unmangled, so it can be looked up by that name. Each call
// makes a new object, which nothing here deletes.
extern "C" Q_DECL_EXPORT halvio::HtmlHead* halvio_html_system() {
    return new halvio::GumboHtmlHead;
}
