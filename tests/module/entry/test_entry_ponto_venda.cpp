// The point-of-sale connection as the host hands it over: one data module, one database name,
// on which the coupon routines of both e-document managers run.
#include <gtest/gtest.h>

#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/entry/test_entry_support.h"
#include "module/framework/U_Global_Library.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"

using namespace entrytest;

namespace {

class PontoVendaTest : public ModuleTest {
protected:
  void TearDown() override {
    DBSyncPontoVenda(nullptr);
    ModuleTest::TearDown();
  }
  static std::string Situacao(sqlengine::Connection& c, int cupom) {
    auto cur = c.query("select situacao from tavro_pdv.cupom where id_cupom = " + std::to_string(cupom));
    return cur->next() ? cur->value(0).asText() : std::string("-");
  }
  // A database of its own: what reaches it came over the handed-over connection.
  std::shared_ptr<sqlengine::Connection> pdv = NovoBanco();
};

TEST_F(PontoVendaTest, HostsConnectionServesTheCouponRoutinesOfBothManagers) {
  FillDemo();
  Sync();
  pdv->execute("insert into tavro_pdv.cupom (id_cupom, codigo_empresa, sequencial_pdv, situacao) values (905, 2, 1, 'R')");

  // Without a host that provides it there is no data module, and the coupon routines fail.
  EXPECT_EQ(Global_Library, nullptr);
  EXPECT_THROW(TF_eDoc::setarSituacaoNFCeNaoTransmitida(905), Exception);
  EXPECT_THROW(TF_eDoc_Nativo::fDataServidor(), Exception);

  DBSyncPontoVenda(pdv.get());
  ASSERT_NE(Global_Library, nullptr);
  EXPECT_EQ(Global_Library->DBXConnection->DatabaseName(), kConexaoPontoVenda);
  EXPECT_EQ(kConexaoPontoVenda, "OracleConnection");
  EXPECT_EQ(TDatabase::Find(kConexaoPontoVenda), Global_Library->DBXConnection);

  pdv->setLogging(true);
  TF_eDoc::setarSituacaoNFCeNaoTransmitida(905);           // the document-server manager
  EXPECT_EQ(TF_eDoc_Nativo::empresaCupom(905), 2);          // the in-process manager
  EXPECT_GT(double(TF_eDoc_Nativo::fDataServidor()), 0.0);  // its server date, same session
  EXPECT_EQ(Situacao(*pdv, 905), "B");
  EXPECT_EQ(Situacao(*db, 905), "-") << "nothing on the main connection";
  int cupons = 0;
  for (const auto& e : pdv->log()) cupons += e.sql.find("TAVRO_PDV.CUPOM") != std::string::npos;
  EXPECT_GE(cupons, 2);  // the block and its statement
  for (const auto& e : db->log()) EXPECT_EQ(e.sql.find("TAVRO_PDV.CUPOM"), std::string::npos) << e.sql;

  // A second hand-over keeps the one data module; nullptr gives the connection back.
  TGlobal_Library* modulo = Global_Library;
  DBSyncPontoVenda(pdv.get());
  EXPECT_EQ(Global_Library, modulo);
  DBSyncPontoVenda(nullptr);
  EXPECT_EQ(Global_Library->DBXConnection->Handle(), nullptr);
  EXPECT_THROW(TF_eDoc_Nativo::empresaCupom(905), Exception);

  // LibExit frees it with the other shared objects.
  DBSyncPontoVenda(pdv.get());
  LibExit();
  EXPECT_EQ(Global_Library, nullptr);
  EXPECT_EQ(Situacao(*pdv, 905), "B");
}

}  // namespace
