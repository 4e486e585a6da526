#pragma once

// Behaviour switches given to the data layer when it is built, as bits.
enum ODBCAccessFlags : unsigned {
    AccessNoEffect = 0x01,          // consulted by nothing
    AccessCheckExistence = 0x02,    // AddTable and AddField check the catalogue first
    AccessFieldsByName = 0x04,      // values are located by column name, not by ordinal
    AccessForwardOnly = 0x08,       // forward-only cursors instead of static ones
    AccessPessimisticLock = 0x10,   // pessimistic instead of read-only locking
    AccessExclusive = 0x20,         // share-exclusive instead of read mode
    AccessLogMissingColumns = 0x40, // a missing column lists the table's columns
    AccessProbeTemplates = 0x80,    // existence checks open the probe templates
};
