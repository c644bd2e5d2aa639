#pragma once
// Stand-ins of the on-line accounting's inconsistency package
// (TAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL).
namespace sqlengine {
class Registry;
}

namespace suite::database {

// grava_inconsistencia: the stand-in accounting writes its inconsistencies as it fails, so
// nothing is left to record. zera_inconsistencia: forgets the failed operation's state;
// the caller deletes the rows.
void registerAccountingPrograms(sqlengine::Registry& registry);

}  // namespace suite::database
