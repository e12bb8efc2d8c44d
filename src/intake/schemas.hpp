// The report-schema table: the nine report types the system recognises, each with its
// fields, the header texts (aliases) each field is found under, the fields' value types,
// the signature fields that identify the type, the context words that hint at it, and the
// further columns its reports read once it is recognised.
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

// A column a report reads beside the fields: found by its label in the header row once
// the type is recognised, it never helps to recognise a type or to find the header. One
// entry names one column (the first label that matches) or a group of them (every label
// that matches), so a new layout's extra columns are one table edit.
struct ColumnGroup {
    std::string name;
    std::vector<std::string> words;      // the label, trimmed, holds one of these
    std::vector<std::string> also = {};  // and each of these
    bool whole_label = false;            // the label is one of `words` itself, not merely holds it
    bool every = false;                  // every matching column, not only the first
    bool ranked = false;                 // `words` in order of preference: the first word a label holds decides
    std::vector<std::string> none = {};  // the label holds none of these
    // Labels holding a word of an earlier list win over later ones and over the rest.
    std::vector<std::vector<std::string>> prefer = {};
    // Labels holding one of these are taken only when no other label matches (a ledger's
    // original-currency columns beside its reporting-currency ones, say).
    std::vector<std::string> avoid = {};
};

// Two fields that, both read, count as the signature field `stands_for` when that one is
// not read itself, provided neither label holds a word of `unless`.
struct SignaturePair {
    std::string stands_for, first, second;
    std::vector<std::string> unless;
};

struct Schema {
    std::string name;  // report type name, e.g. "发票明细"
    std::vector<std::string> sig;
    std::vector<std::string> ctx;
    std::vector<SchemaField> fields;
    std::vector<ColumnGroup> groups = {};
    std::vector<SignaturePair> sig_pairs = {};
};

// The purchase ledger has no schema (its page reads the sheet itself), only columns.
inline constexpr std::string_view PURCHASE_LEDGER = "采购";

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
// A column group of a schema, or null.
const ColumnGroup* find_group(const Schema& schema, std::string_view group);
// A column group of a report type or of the purchase ledger, or null.
const ColumnGroup* find_group(std::string_view type, std::string_view group);

// Puts the texts that the field's alias list lacks in front of it, in the given order,
// each once; returns how many were added. Unknown types and fields add nothing.
int prepend_aliases(std::string_view type, std::string_view field, const std::vector<std::string>& texts);

}  // namespace hj::intake
