// The point-of-sale connection the host opens beside the main one on the embedded file.
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/sqlengine/Engine.h"
#include "suite/host/Database.h"

namespace {

// First column of the first row, or "-" for no row and for null alike, so neither can pass for an
// expected "1" or "C".
std::string Texto(sqlengine::Connection& c, const std::string& sql) {
  auto cur = c.query(sql);
  return cur->next() && !cur->value(0).isNull() ? cur->value(0).asText() : std::string("-");
}

}  // namespace

TEST(HostPontoVenda, SecondSessionOnTheSameFileSeesAndIsSeenWhileTheOtherReads) {
  QTemporaryDir dir;
  const QString arquivo = dir.filePath(QStringLiteral("demo.db"));
  auto principal = host::OpenDatabase(arquivo);
  host::PrepareSession(*principal, host::kDefaultCompany);
  auto pdv = host::OpenPointOfSale(arquivo, host::kDefaultCompany);
  ASSERT_NE(pdv.get(), principal.get());

  // Logged in as the host's session: the suite's company and settings.
  EXPECT_EQ(Texto(*pdv, "select tavro.pkg_tavro.get_empresa from dual"), "1");
  EXPECT_EQ(Texto(*pdv, "select count(*) from tavro_pdv.pdv"), Texto(*principal, "select count(*) from tavro_pdv.pdv"));

  // A cursor left open on either session holds neither the other's commits nor its own writes.
  auto aberto = principal->query("select id_cupom from tavro_pdv.cupom");
  // Row 9901 is committed inside the block while aberto is still open on the other session. Its
  // situacao goes from D here to B and then C, both set by principal.
  pdv->execute("begin insert into tavro_pdv.cupom (id_cupom, codigo_empresa, sequencial_pdv, situacao) values (9901, 1, 1, 'D');"
               " commit; end;");
  auto abertoPdv = pdv->query("select id_cupom from tavro_pdv.cupom");
  // One step leaves this cursor partway with its read open, which is the state the writes below
  // have to get past.
  ASSERT_TRUE(abertoPdv->next());
  principal->startTransaction();
  EXPECT_EQ(principal->execute("update tavro_pdv.cupom set situacao = 'B' where id_cupom = 9901"), 1)
      << "the write sees what the other session committed";
  principal->commit();
  // No transaction is started for this update, and no commit follows: pdv reading C below shows
  // that the change was committed by itself.
  EXPECT_EQ(principal->execute("update tavro_pdv.cupom set situacao = 'C' where id_cupom = 9901"), 1);
  aberto.reset();
  abertoPdv.reset();
  EXPECT_EQ(Texto(*pdv, "select situacao from tavro_pdv.cupom where id_cupom = 9901"), "C");
  EXPECT_EQ(Texto(*principal, "select situacao from tavro_pdv.cupom where id_cupom = 9901"), "C");
}

TEST(HostPontoVenda, AFileThatIsNotTheSuitesGivesTheMessage) {
  QTemporaryDir dir;
  try {
    // Nothing makes nao_ha.db beforehand, so the call has to throw. If it returns, the next line
    // records the failure; an exception of a type the catch does not take fails the test through
    // gtest.
    host::OpenPointOfSale(dir.filePath(QStringLiteral("nao_ha.db")), host::kDefaultCompany);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("Não foi possível abrir a conexão do ponto de venda"), std::string::npos) << e.what();
  }
}
