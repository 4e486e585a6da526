#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "XString.h"

// The source's catalogue as a run reads it once: the tables and views it
// lists, and the columns of every relation it lists them for. The existence
// checks are answered from it, each as the check that asked the server
// answered it: the names compared as the server (or its driver, for a look-up
// by name) compares them.
//
// A column check follows the look-up of the driver's catalogue by name: the
// relations with the table's own name first (as the name rule matches it);
// when the column is not among theirs, those spelt as the tables listed under
// that name in the same schema, or else as every listed table named like it
// without case. Under a rule without case that is every relation named like
// the table; byte for byte (PostgreSQL) it keeps out the columns of a
// relation whose name differs only in case from one that has the table's own
// name, and those of relations in schemas the look-up does not see, as the
// server's look-ups did.
class CatalogueRead
{
public:
    enum class Names {
        // ASCII letters without case (SQLite's names, FoxPro's).
        kNoCase,
        // As SQL Server compares UPPER(a) = UPPER(b): without case and
        // without trailing blanks.
        kSqlServer,
        // Byte for byte (PostgreSQL's driver, whose wide look-ups by name
        // fold no case).
        kExact,
    };

    // A table, view or other relation of the catalogue, in its schema (empty
    // where the catalogue has none).
    struct Relation {
        XString schema;
        XString name;
    };

    explicit CatalogueRead(Names names = Names::kNoCase) : names_(names) {}

    Names NameRule() const { return names_; }

    // The tables and views the catalogue lists.
    void SetTables(const std::vector<Relation>& tables);
    bool TablesRead() const { return tablesRead_; }
    // The columns of the relations, one (relation, column) a row; the schemas
    // of those relations are the ones a look-up by name sees.
    void SetColumns(const std::vector<std::pair<Relation, XString>>& columns);
    bool ColumnsRead() const { return columnsRead_; }
    // One table read on its own (a trial of the table itself): listed with
    // its columns when it opened; known to be missing otherwise.
    void AddTable(const XString& table, bool opened, const std::vector<XString>& columns);
    // Whether AddTable has answered for a table of that name.
    bool TableRead(const XString& table) const;

    // The listed table named like the table, as the catalogue spells it;
    // false when none is.
    bool FindTable(const XString& table, XString& spelling) const;
    bool HasColumn(const XString& table, const XString& column) const;
    // The first half of HasColumn, which needs no listing of the tables: the
    // column among those of the relations with the table's own name.
    bool HasColumnNamed(const XString& table, const XString& column) const;

    // Number of listed tables, and of relations with columns.
    size_t TableCount() const { return tables_.size(); }
    size_t RelationCount() const { return relations_.size(); }

private:
    struct RelationColumns {
        Relation relation;
        std::set<std::string> columns;  // by Key
    };

    // The text under which names that may match are kept together: every
    // rule matches only names equal without case.
    std::string Key(const XString& name) const;
    bool Matches(const XString& wanted, const XString& name) const;
    // The indexes of the relations (or listed tables) the rule finds for a
    // name among those kept under its key.
    template <typename T, typename Accept>
    std::vector<size_t> Named(const XString& wanted, const std::vector<T>& items,
                              const std::multimap<std::string, size_t>& index, Accept accept) const;
    bool InColumns(const std::vector<size_t>& relations, const std::string& column) const;
    static const XString& Name(const Relation& relation);
    static const XString& Name(const RelationColumns& relation);

    Names names_;
    bool tablesRead_ = false;
    bool columnsRead_ = false;
    std::vector<Relation> tables_;
    std::multimap<std::string, size_t> tableIndex_;
    std::vector<RelationColumns> relations_;
    std::multimap<std::string, size_t> relationIndex_;
    // The schemas of the relations with columns.
    std::set<std::string> schemas_;
    std::set<std::string> tablesAsked_;
};
