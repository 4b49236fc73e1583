/*
 * Supplies the SQL that builds the database and brings older files up to date, as constant text;
 * nothing here opens a file or runs a statement. The order of use follows from what the statements
 * name. The tables of kSchemaScript come first, because the column additions alter three of them
 * and kTrustIdIndexScript indexes eight. kMigration11Script also needs kMigration6Script to have
 * run, as it indexes all four of that script's tables. The CREATE statements can be repeated
 * without touching existing tables or rows, while an ALTER TABLE repeated on the same file fails.
 */
#include "db/schema.hpp"

namespace vellacorde::db {

// IF NOT EXISTS looks only at the table's name, so a column added here reaches new files only;
// older ones need an entry in kTolerantColumnAdditions too. The foreign keys have no ON DELETE
// action: with enforcement on, SQLite refuses to delete a trust while rows refer to it, so child
// rows go first. A default applies when an INSERT omits the column, not when it binds NULL.
// trust_clause_configs is keyed by trust_id and holds one row per trust, while
// trust_clause_configs_temp has its own id and can hold several. The key of asset_beneficiaries
// refuses a repeated asset and beneficiary pair.
const std::string_view kSchemaScript = R"sql(
CREATE TABLE IF NOT EXISTS trusts (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    type TEXT NOT NULL,
    state TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    established_date TEXT,
    effective_date TEXT,
    terms TEXT,
    is_draft INTEGER DEFAULT 1,
    is_encrypted INTEGER DEFAULT 0,
    auto_regenerate INTEGER DEFAULT 1,
    trust_settings TEXT
);
CREATE TABLE IF NOT EXISTS beneficiaries (
    id TEXT PRIMARY KEY,
    trust_id TEXT NOT NULL,
    name TEXT NOT NULL,
    relationship TEXT,
    date_of_birth TEXT,
    address TEXT,
    city TEXT,
    state TEXT,
    zip TEXT,
    email TEXT,
    phone TEXT,
    percentage REAL,
    is_primary INTEGER,
    conditions TEXT,
    created_at TEXT,
    updated_at TEXT,
    FOREIGN KEY (trust_id) REFERENCES trusts(id)
);
CREATE TABLE IF NOT EXISTS trustees (
    id TEXT PRIMARY KEY,
    trust_id TEXT NOT NULL,
    name TEXT NOT NULL,
    role TEXT,
    date_of_birth TEXT,
    address TEXT,
    city TEXT,
    state TEXT,
    zip TEXT,
    email TEXT,
    phone TEXT,
    powers TEXT,
    compensation TEXT,
    successor_for TEXT,
    created_at TEXT,
    updated_at TEXT,
    FOREIGN KEY (trust_id) REFERENCES trusts(id)
);
CREATE TABLE IF NOT EXISTS grantors (
    id TEXT PRIMARY KEY,
    trust_id TEXT NOT NULL,
    name TEXT NOT NULL,
    address TEXT,
    city TEXT,
    state TEXT,
    zip TEXT,
    email TEXT,
    phone TEXT,
    conditions TEXT,
    created_at TEXT,
    updated_at TEXT,
    FOREIGN KEY (trust_id) REFERENCES trusts(id)
);
CREATE TABLE IF NOT EXISTS grantor_versions (
    id TEXT PRIMARY KEY,
    grantor_id TEXT NOT NULL,
    version INTEGER NOT NULL,
    name TEXT,
    address TEXT,
    city TEXT,
    state TEXT,
    zip TEXT,
    email TEXT,
    phone TEXT,
    conditions TEXT,
    created_at TEXT,
    FOREIGN KEY (grantor_id) REFERENCES grantors(id)
);
CREATE TABLE IF NOT EXISTS representatives (
    id TEXT PRIMARY KEY,
    trust_id TEXT NOT NULL,
    name TEXT NOT NULL,
    role TEXT,
    phone TEXT,
    email TEXT,
    address TEXT,
    city TEXT,
    state TEXT,
    zip TEXT,
    authority TEXT,
    created_at TEXT,
    updated_at TEXT,
    FOREIGN KEY (trust_id) REFERENCES trusts(id)
);
CREATE TABLE IF NOT EXISTS trust_protectors (
    id TEXT PRIMARY KEY,
    trust_id TEXT NOT NULL,
    name TEXT,
    role TEXT,
    phone TEXT,
    email TEXT,
    address TEXT,
    city TEXT,
    state TEXT,
    zip TEXT,
    contact TEXT,
    powers TEXT,
    conditions TEXT,
    created_at TEXT,
    updated_at TEXT,
    FOREIGN KEY (trust_id) REFERENCES trusts(id)
);
CREATE TABLE IF NOT EXISTS assets (
    id TEXT PRIMARY KEY,
    trust_id TEXT NOT NULL,
    name TEXT NOT NULL,
    type TEXT NOT NULL,
    description TEXT,
    value REAL,
    account_number TEXT,
    institution TEXT,
    location TEXT,
    allocated_to TEXT,
    notes TEXT,
    created_at TEXT,
    updated_at TEXT,
    FOREIGN KEY (trust_id) REFERENCES trusts(id)
);
CREATE TABLE IF NOT EXISTS asset_beneficiaries (
    asset_id TEXT NOT NULL,
    beneficiary_id TEXT NOT NULL,
    trust_id TEXT NOT NULL,
    PRIMARY KEY (asset_id, beneficiary_id),
    FOREIGN KEY (asset_id) REFERENCES assets(id),
    FOREIGN KEY (beneficiary_id) REFERENCES beneficiaries(id),
    FOREIGN KEY (trust_id) REFERENCES trusts(id)
);
CREATE TABLE IF NOT EXISTS documents (
    id TEXT PRIMARY KEY,
    trust_id TEXT NOT NULL,
    name TEXT NOT NULL,
    type TEXT NOT NULL,
    file_path TEXT,
    file_hash TEXT,
    is_notarized INTEGER,
    notarization_date TEXT,
    notarization_doc TEXT,
    created_at TEXT,
    updated_at TEXT,
    FOREIGN KEY (trust_id) REFERENCES trusts(id)
);
CREATE TABLE IF NOT EXISTS meeting_minutes (
    id TEXT PRIMARY KEY,
    trust_id TEXT NOT NULL,
    name TEXT,
    meeting_date TEXT NOT NULL,
    meeting_time TEXT,
    meeting_type TEXT,
    location TEXT,
    attendees TEXT,
    agenda TEXT,
    discussion TEXT,
    decisions TEXT,
    votes_for INTEGER,
    votes_against INTEGER,
    votes_abstain INTEGER,
    action_items TEXT,
    next_meeting_date TEXT,
    conducted_by TEXT,
    notes TEXT,
    created_at TEXT,
    updated_at TEXT,
    FOREIGN KEY (trust_id) REFERENCES trusts(id)
);
CREATE TABLE IF NOT EXISTS trust_clause_configs (
    trust_id TEXT PRIMARY KEY,
    clauses TEXT NOT NULL,
    FOREIGN KEY (trust_id) REFERENCES trusts(id)
);
CREATE TABLE IF NOT EXISTS trust_clause_configs_temp (
    id TEXT PRIMARY KEY,
    trust_id TEXT NOT NULL,
    clauses TEXT NOT NULL,
    created_at TEXT NOT NULL,
    FOREIGN KEY (trust_id) REFERENCES trusts(id)
);
CREATE TABLE IF NOT EXISTS templates (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    description TEXT,
    type TEXT NOT NULL,
    default_terms TEXT,
    required_fields TEXT,
    clauses TEXT,
    trust_type TEXT DEFAULT 'all'
);
CREATE TABLE IF NOT EXISTS audit_logs (
    id TEXT PRIMARY KEY,
    trust_id TEXT NOT NULL,
    action TEXT NOT NULL,
    entity_type TEXT NOT NULL,
    entity_id TEXT NOT NULL,
    details TEXT,
    timestamp TEXT NOT NULL,
    FOREIGN KEY (trust_id) REFERENCES trusts(id)
);
CREATE TABLE IF NOT EXISTS settings (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS schema_version (
    version INTEGER PRIMARY KEY,
    applied_at TEXT NOT NULL,
    description TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS recovery_codes (
    hash TEXT PRIMARY KEY,
    consumed INTEGER NOT NULL DEFAULT 0
);
)sql";

// SQLite has no IF NOT EXISTS for ADD COLUMN and reports a duplicate column as an error, so table
// and column are given apart from the statement for a check beforehand; they must match the names
// inside it. Rows already present take the default: auto_regenerate reads 1, trust_type reads
// 'all', the other three read NULL. category and state_variations are not in kSchemaScript, so a
// new database needs these entries as well, before the template seed, whose INSERT names both
// columns. Types and defaults repeated from kSchemaScript must stay equal there. The length 5 is
// also in the header's declaration.
const ColumnAddition kTolerantColumnAdditions[5] = {
    {"meeting_minutes", "name", "ALTER TABLE meeting_minutes ADD COLUMN name TEXT"},
    {"trusts", "auto_regenerate",
     "ALTER TABLE trusts ADD COLUMN auto_regenerate INTEGER DEFAULT 1"},
    {"templates", "trust_type", "ALTER TABLE templates ADD COLUMN trust_type TEXT DEFAULT 'all'"},
    {"templates", "category", "ALTER TABLE templates ADD COLUMN category TEXT"},
    {"templates", "state_variations", "ALTER TABLE templates ADD COLUMN state_variations TEXT"},
};

// Clauses and signatures belong to an amendment, which belongs to a trust, so with foreign keys
// enforced a delete goes in that order: clauses and signatures, the amendment, then the trust.
// generated_from_amendment_id and clause_id carry no foreign key; SQLite accepts values there that
// match no row, and deleting the amendment leaves its id behind in terms_versions. Nothing makes
// version_number unique within a trust, so two rows with version 3 for one trust are accepted, and
// whoever writes a row must pick the next number. An amendment inserted without a status becomes
// 'draft'.
const std::string_view kMigration6Script = R"sql(
CREATE TABLE IF NOT EXISTS amendments (
    id TEXT PRIMARY KEY,
    trust_id TEXT NOT NULL,
    name TEXT NOT NULL,
    description TEXT,
    effective_date TEXT,
    status TEXT DEFAULT 'draft',
    created_at TEXT,
    updated_at TEXT,
    FOREIGN KEY (trust_id) REFERENCES trusts(id)
);
CREATE TABLE IF NOT EXISTS amendment_clauses (
    id TEXT PRIMARY KEY,
    amendment_id TEXT NOT NULL,
    clause_id TEXT NOT NULL,
    action TEXT NOT NULL,
    original_text TEXT,
    new_text TEXT,
    created_at TEXT,
    FOREIGN KEY (amendment_id) REFERENCES amendments(id)
);
CREATE TABLE IF NOT EXISTS amendment_signatures (
    id TEXT PRIMARY KEY,
    amendment_id TEXT NOT NULL,
    signer_name TEXT NOT NULL,
    signer_type TEXT,
    signed_date TEXT,
    notes TEXT,
    created_at TEXT,
    FOREIGN KEY (amendment_id) REFERENCES amendments(id)
);
CREATE TABLE IF NOT EXISTS terms_versions (
    id TEXT PRIMARY KEY,
    trust_id TEXT NOT NULL,
    version_number INTEGER NOT NULL,
    terms_text TEXT NOT NULL,
    generated_from_amendment_id TEXT,
    created_at TEXT,
    FOREIGN KEY (trust_id) REFERENCES trusts(id)
);
)sql";

// SQLite makes no index for a foreign key's referring column, so without these a lookup by trust,
// or the reference check when a trust is deleted, scans the whole table. With 10,000 assets of
// which 12 belong to the trust, the index leads straight to those 12. IF NOT EXISTS compares the
// index name alone: changing the columns under the same name does nothing in files that already
// have it. It does not excuse a missing table, which still stops the script with an error.
// trust_clause_configs needs no entry, since its primary key is already trust_id.
const std::string_view kTrustIdIndexScript = R"sql(
CREATE INDEX IF NOT EXISTS idx_beneficiaries_trust_id ON beneficiaries (trust_id);
CREATE INDEX IF NOT EXISTS idx_trustees_trust_id ON trustees (trust_id);
CREATE INDEX IF NOT EXISTS idx_grantors_trust_id ON grantors (trust_id);
CREATE INDEX IF NOT EXISTS idx_representatives_trust_id ON representatives (trust_id);
CREATE INDEX IF NOT EXISTS idx_trust_protectors_trust_id ON trust_protectors (trust_id);
CREATE INDEX IF NOT EXISTS idx_assets_trust_id ON assets (trust_id);
CREATE INDEX IF NOT EXISTS idx_documents_trust_id ON documents (trust_id);
CREATE INDEX IF NOT EXISTS idx_meeting_minutes_trust_id ON meeting_minutes (trust_id);
)sql";

// Each index leads with the column a read of one trust (amendment, grantor, asset) looks rows up
// by; where the read orders by a time or number, that column follows in the read's direction, so
// the index gives the rows in order. After the index's columns SQLite orders by rowid, ascending:
// the audit trail and grantor versions list equal times (numbers) in the order they were written,
// so their columns are descending and a forward walk gives that order. The trust_id and
// amendment_id indexes alone serve the reads in insertion order (and the deletes of a parent row,
// whose references SQLite looks up by the referring column).
const std::string_view kMigration11Script = R"sql(
CREATE INDEX IF NOT EXISTS idx_audit_logs_trust_id_timestamp ON audit_logs (trust_id, timestamp DESC);
CREATE INDEX IF NOT EXISTS idx_audit_logs_timestamp ON audit_logs (timestamp DESC);
CREATE INDEX IF NOT EXISTS idx_amendments_trust_id ON amendments (trust_id);
CREATE INDEX IF NOT EXISTS idx_amendments_trust_id_created_at ON amendments (trust_id, created_at);
CREATE INDEX IF NOT EXISTS idx_amendment_clauses_amendment_id ON amendment_clauses (amendment_id);
CREATE INDEX IF NOT EXISTS idx_amendment_clauses_amendment_id_created_at
    ON amendment_clauses (amendment_id, created_at);
CREATE INDEX IF NOT EXISTS idx_amendment_signatures_amendment_id
    ON amendment_signatures (amendment_id);
CREATE INDEX IF NOT EXISTS idx_grantor_versions_grantor_id_version
    ON grantor_versions (grantor_id, version DESC);
CREATE INDEX IF NOT EXISTS idx_terms_versions_trust_id_version_number
    ON terms_versions (trust_id, version_number);
CREATE INDEX IF NOT EXISTS idx_trust_clause_configs_temp_trust_id_created_at
    ON trust_clause_configs_temp (trust_id, created_at);
CREATE INDEX IF NOT EXISTS idx_asset_beneficiaries_beneficiary_id
    ON asset_beneficiaries (beneficiary_id);
CREATE INDEX IF NOT EXISTS idx_asset_beneficiaries_trust_id ON asset_beneficiaries (trust_id);
)sql";

} // namespace vellacorde::db
