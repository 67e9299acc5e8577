#pragma once
// A libxml2 document for building elements in tests, and the offline check of a written
// document against the COLLADA 1.4.1 schema of the shared samples.
#include <libxml/catalog.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace vyxtest
{
inline const char* ColladaSchemaPath()
{
    return VYX_SAMPLES_DIR "/dae/collada_schema_1_4_1.xsd";
}

inline bool HaveColladaSchema()
{
    return std::filesystem::exists(ColladaSchemaPath());
}

// The schema errors of the document, empty when it is valid; the schema and its import are
// read through the catalog, never from the network.
inline std::string ColladaSchemaErrors(xmlDoc* doc)
{
    static xmlSchema* schema = [] {
        xmlLoadCatalog(VYX_SAMPLES_DIR "/dae/catalog.xml");
        xmlSchemaParserCtxt* parser = xmlSchemaNewParserCtxt(ColladaSchemaPath());
        xmlSchema* parsed = parser ? xmlSchemaParse(parser) : nullptr;
        xmlSchemaFreeParserCtxt(parser);
        return parsed;
    }();
    if (!schema) return "the schema could not be read";
    std::string errors;
    xmlSchemaValidCtxt* context = xmlSchemaNewValidCtxt(schema);
    xmlSchemaSetValidStructuredErrors(
        context,
        [](void* user, xmlError* error) {
            auto* out = static_cast<std::string*>(user);
            char line[32];
            std::snprintf(line, sizeof line, "line %d: ", error->line);
            *out += line;
            *out += error->message ? error->message : "";
        },
        &errors);
    const int result = xmlSchemaValidateDoc(context, doc);
    xmlSchemaFreeValidCtxt(context);
    if (result != 0 && errors.empty()) errors = "invalid";
    return errors;
}

inline std::string ColladaSchemaErrorsOfFile(const std::string& path)
{
    xmlDoc* doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
    if (!doc) return "not well-formed";
    std::string errors = ColladaSchemaErrors(doc);
    xmlFreeDoc(doc);
    return errors;
}

// A document whose root element "root" the tests build under.
struct TestDocument
{
    TestDocument()
    {
        doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
        root = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("root"));
        xmlDocSetRootElement(doc, root);
    }
    ~TestDocument() { xmlFreeDoc(doc); }
    TestDocument(const TestDocument&) = delete;
    TestDocument& operator=(const TestDocument&) = delete;

    // The element and everything below it, as libxml2 writes it without formatting.
    static std::string Dump(xmlNode* node)
    {
        xmlBuffer* buffer = xmlBufferCreate();
        xmlNodeDump(buffer, node->doc, node, 0, 0);
        std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)));
        xmlBufferFree(buffer);
        return text;
    }

    xmlDoc* doc;
    xmlNode* root;
};
} // namespace vyxtest
