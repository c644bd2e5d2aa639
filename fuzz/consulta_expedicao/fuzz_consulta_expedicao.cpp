// A shipping layout's stored field as the layout screen lets anyone type it: its column and
// its description (the input split at the first line break). Whatever they hold, the data
// query is refused, or it is one statement that opens and gives exactly one column, named by
// the description, of a field of the catalogue.
#include <QString>

#include <cstddef>
#include <cstdint>

#include "fuzz/Base.h"
#include "module/edoc_control/U_ArquivoExpedicao.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The main connection by its alias, kept to the end of the process (and reachable, so the
  // leak check does not take it for one).
  static TDatabase* const principal = [] {
    auto* db = new TDatabase;
    db->SetDatabaseName(QStringLiteral("Data_Base"));
    db->SetHandle(&fuzzbase::Banco());
    return db;
  }();
  (void)principal;
  const QString entrada = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  const qsizetype quebra = entrada.indexOf(u'\n');
  const QString campo = quebra < 0 ? entrada : entrada.left(quebra);
  const QString descricao = quebra < 0 ? QString() : entrada.mid(quebra + 1);
  TQuery campos;
  campos.SetDatabaseName(QStringLiteral("Data_Base"));
  campos.SQL().SetText(QStringLiteral("SELECT CAST(:C AS VARCHAR2(4000)) CAMPO, CAST(:D AS VARCHAR2(4000)) DESCRICAO FROM DUAL"));
  campos.ParamByName(QStringLiteral("C")).SetAsString(campo);
  campos.ParamByName(QStringLiteral("D")).SetAsString(descricao);
  campos.Open();
  QString sql;
  try {
    sql = edocexpedicao::ConsultaDadosExpedicao(campos, edoclayout::TRegras::Componentes);
  } catch (const Exception&) {
    return 0;  // refused
  }
  TQuery dados;
  dados.SetDatabaseName(QStringLiteral("Data_Base"));
  dados.SQL().SetText(sql);
  dados.ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(0);
  try {
    dados.Open();
  } catch (const std::exception&) {
    __builtin_trap();  // an accepted row broke the statement
  }
  const QString guardada = campos.FieldByName(QStringLiteral("DESCRICAO"))->AsString();
  if (dados.FieldCount() != 1 || dados.Fields()[0]->FieldName() != guardada) __builtin_trap();
  return 0;
}
