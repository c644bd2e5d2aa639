#pragma once
// The benchmarks' installation of the fake tax authority on 127.0.0.1: a folder with a
// certificate of its own, the authority and the components' configuration file; for the
// in-process managers also the demo database of the components company with that certificate.
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>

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

}  // namespace benchedoc
