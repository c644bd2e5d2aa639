#pragma once
// The benchmarks' installation of the fake tax authority on 127.0.0.1: a folder with a
// certificate of its own, the authority and the components' configuration file; for the
// in-process managers also the demo database of the components company with that certificate.
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "FakeSefaz.h"
#include "module/edoc_control/U_ConfiguracaoComponentes.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"

namespace benchedoc {

struct AutoridadeFake {
  QTemporaryDir pasta;
  fakesefaz::Pki pki;
  std::unique_ptr<fakesefaz::Autoridade> sefaz;

  // The certificate of `cnpj` (password `senha`), the authority and its configuration written
  // to `arquivoIni` in the folder; returns that file's path.
  QString Abrir(const QString& cnpj, const QString& senha, const QString& arquivoIni) {
    pki = fakesefaz::GerarPki(pasta.path(), cnpj, senha);
    sefaz = std::make_unique<fakesefaz::Autoridade>(pki);
    const QString ini = QDir(pasta.path()).filePath(arquivoIni);
    QFile f(ini);
    f.open(QIODevice::WriteOnly);
    f.write(sefaz->Configuracao(pasta.filePath(QStringLiteral("envio")), pasta.filePath(QStringLiteral("xml"))).toUtf8());
    f.close();
    return ini;
  }

  // A component used on its own: the configuration, the company, SP and the certificate; the
  // folders it writes in are made here, as no manager makes them.
  template <class Componente>
  void Configurar(Componente& c, const QString& ini) const {
    QDir().mkpath(pasta.filePath(QStringLiteral("envio")));
    QDir().mkpath(pasta.filePath(QStringLiteral("xml")));
    c.LoadConfig(ini);
    c.CNPJ = pki.cnpj;
    c.UF = QStringLiteral("SP");
    c.CaminhoCertificado = pki.a1;
    c.SetSenhaCertificado(pki.senha);
  }

  // For the in-process managers: the components read the folder's configuration, and the demo
  // database's components company (2) issues NF-e in SP with the folder's certificate.
  std::shared_ptr<sqlengine::Connection> DemoDaEmpresa2() const {
    DefinirPastaConfiguracaoComponentes(pasta.path());
    auto db = suite::database::openDatabase(":memory:", true);
    suite::database::fillDemo(*db);
    db->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    sqlengine::Binds b;
    b.set("C", sqlengine::Value::text(pki.a1.toStdString()));
    b.set("S", sqlengine::Value::text(pki.senha.toStdString()));
    db->execute("update tavro_nfe.parametros set caminho_certificado = :C, senha_certificado = :S where codigo_empresa = 2", b);
    db->execute("update tavro_fis.empresa set uf = 'SP' where codigo_empresa = 2");
    db->execute("update tavro_ven.parametros set utiliza_nfe = 1 where codigo_empresa = 2");
    return db;
  }
};

// Every box answered "No".
struct Nao : ui::IBoxService {
  ui::BoxAnswer Show(const ui::Box&) override { return {mrNo, {}}; }
};

// A shipping list of the components company with `notas` NF-e in typing, each with its exit
// invoice and order on the list, as the manager's grid lists them; every second one charged by
// slip with one title.
inline void ListaDeNotas(sqlengine::Connection& db, int lista, int notas, int primeiroId, int primeiroNumero) {
  const std::string l = std::to_string(lista);
  db.execute("insert into tavro_ven.romaneio (sequencial_romaneio, codigo_empresa, data_romaneio, descricao) values (" + l +
             ", 2, sysdate, 'Carga de " + std::to_string(notas) + " notas')");
  const std::string especie = "(select min(id_especie_cobranca) from tavro_fin.especie_cobranca where tipo = 'CO')";
  for (int k = 0; k < notas; ++k) {
    const std::string id = std::to_string(primeiroId + k), numero = std::to_string(primeiroNumero + k);
    db.execute("insert into tavro_ven.pedido (sequencial_pedido, codigo_empresa, numero_pedido, sequencial_romaneio, "
               "codigo_cliente, id_especie_cobranca) values (" + id + ", 2, " + numero + ", " + l +
               ", (select min(codigo_cliente) from tavro_fin.cliente), " + especie + ")");
    db.execute("insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, especie, serie, "
               "numero_documento, situacao, forma_emissao, sequencial_romaneio, sequencial_pedido, nome_dest, valor_total, "
               "data_emissao, data_saida_entrada) values (" + id + ", 2, 1, 'NFe', '1', " + numero + ", 'D', 1, " + l +
               ", " + id + ", 'Cliente ' || " + numero + ", 100 + " + std::to_string(k) + ", sysdate, sysdate)");
    db.execute("insert into tavro_mat.nota_saida (sequencial_nota_saida, codigo_empresa, nota_saida, serie, id_nota_fiscal, "
               "sequencial_pedido, sequencial_romaneio, codigo_cliente) values (" + id + ", 2, " + numero + ", '1', " + id +
               ", " + id + ", " + l + ", (select min(codigo_cliente) from tavro_fin.cliente))");
    if (k % 2 == 0) {
      db.execute("insert into tavro_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, numero_titulo, valor, "
                 "id_especie_cobranca) values (" + id + ", 2, '" + numero + "/1', 100, " + especie + ")");
      db.execute("insert into tavro_fin.relacionamento_titulo_receber (sequencial_titulo_receber, sequencial_nota_saida, "
                 "sequencial_pedido) values (" + id + ", " + id + ", " + id + ")");
    }
  }
}

}  // namespace benchedoc
