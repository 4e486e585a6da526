/*
 * Keeps what was read of a source's catalogue in memory and answers from it whether tables and
 * columns exist. SetTables and SetColumns replace their whole listing, while AddTable appends a
 * single relation. The multimaps lead from a folded name to positions in the vectors, so entries
 * must not be moved or removed without rebuilding the index. A look-up narrows by that key first
 * and then applies the name rule.
 */
#include "CatalogueRead.h"

#include "XText.h"

namespace {

std::string Text(const XString& text)
{
    return std::string(text.Buffer(), static_cast<size_t>(text.Length()));
}

}  // namespace

std::string CatalogueRead::Key(const XString& name) const
{
    // Under kSqlServer "Orders  " and "ORDERS" share the key "ORDERS"; under the other rules the
    // trailing blanks stay and keep them apart.
    std::string key = Text(name);
    if (names_ == Names::kSqlServer) {
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
    }
    for (char& c : key)
        c = XToUpperByte(c);
    return key;
}

bool CatalogueRead::Matches(const XString& wanted, const XString& name) const
{
    switch (names_) {
    case Names::kNoCase:
    case Names::kSqlServer:
        return Key(wanted) == Key(name);
    case Names::kExact:
        // Key folds case under this rule too, so the comparison has to use the raw text.
        return Text(wanted) == Text(name);
    }
    return false;
}

void CatalogueRead::SetTables(const std::vector<Relation>& tables)
{
    tables_ = tables;
    // The index holds positions in tables_, so it is rebuilt with it. Equal keys keep their order
    // of insertion, which makes the first listed spelling the first one found.
    tableIndex_.clear();
    for (size_t i = 0; i < tables_.size(); ++i)
        tableIndex_.emplace(Key(tables_[i].name), i);
    tablesRead_ = true;
}

void CatalogueRead::SetColumns(const std::vector<std::pair<Relation, XString>>& columns)
{
    relations_.clear();
    relationIndex_.clear();
    schemas_.clear();
    // One entry per relation; the rows of a relation need not come together.
    std::map<std::pair<std::string, std::string>, size_t> seen;
    for (const auto& [relation, column] : columns) {
        // The size is the position a new relation is about to get; for one already seen, the
        // stored position stays. Schema and name are compared byte for byte here, so names
        // differing only in case remain separate relations under one key.
        const auto [entry, added] =
            seen.try_emplace({Text(relation.schema), Text(relation.name)}, relations_.size());
        if (added) {
            relations_.push_back({relation, {}});
            relationIndex_.emplace(Key(relation.name), entry->second);
            schemas_.insert(Text(relation.schema));
        }
        // Columns are kept by Key, so they match without case even under kExact.
        relations_[entry->second].columns.insert(Key(column));
    }
    columnsRead_ = true;
}

void CatalogueRead::AddTable(const XString& table, bool opened, const std::vector<XString>& columns)
{
    // Recorded whether or not the table opened, so that TableRead can tell a missing table from
    // one not yet tried.
    tablesAsked_.insert(Key(table));
    if (!opened)
        return;
    const Relation relation{XString(), table};
    tableIndex_.emplace(Key(table), tables_.size());
    tables_.push_back(relation);
    RelationColumns entry{relation, {}};
    for (const XString& column : columns)
        entry.columns.insert(Key(column));
    relationIndex_.emplace(Key(table), relations_.size());
    relations_.push_back(std::move(entry));
    // The relation has no schema; adding the empty one lets the schema filter in HasColumn accept
    // this table.
    schemas_.insert(std::string());
}

bool CatalogueRead::TableRead(const XString& table) const
{
    return tablesAsked_.count(Key(table)) > 0;
}

template <typename T, typename Accept>
std::vector<size_t> CatalogueRead::Named(const XString& wanted, const std::vector<T>& items,
                                         const std::multimap<std::string, size_t>& index, Accept accept) const
{
    std::vector<size_t> found;
    // The key only gathers candidates. Under kExact "orders" and "Orders" are both in this range,
    // and Matches keeps just the one spelt as wanted.
    const auto [begin, end] = index.equal_range(Key(wanted));
    for (auto it = begin; it != end; ++it) {
        if (accept(items[it->second]) && Matches(wanted, Name(items[it->second])))
            found.push_back(it->second);
    }
    return found;
}

const XString& CatalogueRead::Name(const Relation& relation)
{
    return relation.name;
}

const XString& CatalogueRead::Name(const RelationColumns& relation)
{
    return relation.relation.name;
}

bool CatalogueRead::FindTable(const XString& table, XString& spelling) const
{
    // Listed under the name without case: found. The spelling a look-up by
    // name would find comes first.
    const std::vector<size_t> named = Named(table, tables_, tableIndex_, [](const Relation&) { return true; });
    if (!named.empty()) {
        spelling = tables_[named.front()].name;
        return true;
    }
    // Reached with a hit only under kExact, for a name that differs in case; the other rules
    // compare by key and would have matched above.
    const auto it = tableIndex_.find(Key(table));
    if (it == tableIndex_.end())
        return false;
    spelling = tables_[it->second].name;
    return true;
}

bool CatalogueRead::InColumns(const std::vector<size_t>& relations, const std::string& column) const
{
    for (size_t i : relations)
        if (relations_[i].columns.count(column))
            return true;
    return false;
}

bool CatalogueRead::HasColumnNamed(const XString& table, const XString& column) const
{
    return InColumns(Named(table, relations_, relationIndex_, [](const RelationColumns&) { return true; }),
                     Key(column));
}

bool CatalogueRead::HasColumn(const XString& table, const XString& column) const
{
    if (HasColumnNamed(table, column))
        return true;
    // Under kExact, with only "Orders" listed, a question about "orders" finds no relation by its
    // own name and no listed table by rule. The fallback then collects "Orders" by key, and the
    // columns of that relation decide.
    const std::string wanted = Key(column);
    const auto anyRelation = [](const RelationColumns&) { return true; };

    // The table's other spellings: those a look-up of the listed tables by
    // name finds among the relations seen, else every listed table named
    // like it.
    const std::vector<size_t> named = Named(table, tables_, tableIndex_, [this](const Relation& listed) {
        return schemas_.count(Text(listed.schema)) > 0;
    });
    std::vector<XString> spellings;
    for (size_t i : named)
        spellings.push_back(tables_[i].name);
    if (spellings.empty()) {
        const auto [begin, end] = tableIndex_.equal_range(Key(table));
        for (auto it = begin; it != end; ++it)
            spellings.push_back(tables_[it->second].name);
    }
    for (const XString& spelling : spellings) {
        if (InColumns(Named(spelling, relations_, relationIndex_, anyRelation), wanted))
            return true;
    }
    return false;
}
