// The report-schema table: the nine report types the system recognises, each with its
// fields, the header texts (aliases) each field is found under, the fields' value types,
// the signature fields that identify the type and the context words that hint at it.
// The table is process-wide and grows at run time: a load puts the case's own column
// names in front of a field's aliases, and they stay for the rest of the run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hj::intake {

struct SchemaField {
    std::string name;
    std::vector<std::string> aliases;  // header texts, compared after normalisation
    std::string type;                  // "date", "num" or "text"
};

struct Schema {
    std::string name;  // report type name, e.g. "发票明细"
    std::vector<std::string> sig;
    std::vector<std::string> ctx;
    std::vector<SchemaField> fields;
};

// The process-wide schema table, in tie-break order.
std::vector<Schema>& SCHEMAS();

// A fresh copy of the table as first set up, without any aliases added at run time.
std::vector<Schema> builtin_schemas();

// The normalised text of every alias of the table as first set up, each once. Aliases
// added at run time are not header words.
const std::vector<std::string>& header_words();

// The schema of a report type in SCHEMAS(), or null.
Schema* find_schema(std::string_view type);
// A field of a schema, or null.
SchemaField* find_field(Schema& schema, std::string_view field);

// Puts the texts that the field's alias list lacks in front of it, in the given order,
// each once; returns how many were added. Unknown types and fields add nothing.
int prepend_aliases(std::string_view type, std::string_view field, const std::vector<std::string>& texts);

}  // namespace hj::intake
