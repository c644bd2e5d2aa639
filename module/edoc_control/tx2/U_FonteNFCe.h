#pragma once
// The coupon's TX2 rows read through its tag queries (SQL_TagsNFCe.h) on the point-of-sale
// connection; the intermediary group on the main one.
#include <functional>
#include <map>
#include <memory>

#include "module/edoc_control/tx2/U_TX2NFCe.h"

class TQuery;

namespace edoc::tx2 {

// What the manager gives the source: the point of sale's parameters, the environment text
// and the log.
struct TContextoNFCe {
  TParametrosCupom parametros;
  std::function<QString()> ambiente;
  std::function<void(const QString&, bool)> log;
};

class TFonteNFCeBanco : public TFonteNFCe {
 public:
  explicit TFonteNFCeBanco(TContextoNFCe contexto);
  ~TFonteNFCeBanco() override;

  TParametrosCupom parametros() override { return contexto_.parametros; }
  QString ambiente() override;
  int empresa(double idCupom) override;
  QString modelo(double idCupom) override;
  bool existeCST900(double idCupom) override;
  TLinhas cabecalho(double idCupom, const QString& tipoEnvio, const QString& ambiente, int empresa,
                    const QString& modelo) override;
  TLinhas totais(double idCupom, bool existeCST900) override;
  TLinhas itens(double idCupom, bool versao3, const QString& ambiente, int empresa, const QString& modelo) override;
  TLinhas pagamentos(double idCupom, const QString& enviouB25c, const QString& cnpjIntermediador, int empresa,
                     const QString& modelo, const QString& ambiente) override;
  TLinhas parteYB(const QString& enviouB25c, const QString& cnpjIntermediador, const QString& perfil) override;
  TLinhas extra(double idCupom) override;
  int categoria(double idCupom) override;
  QString cnpjIntermediador(int categoria) override;
  QString perfil(int categoria) override;
  TDateTime vigencia(const QString& nota, int empresa, const QString& modelo, const QString& ambiente,
                     double versao) override;
  TDateTime dataServidor() override;
  TDateTime hoje() override;
  QString email(double idCupom) override;
  void log(const QString& texto, bool vermelho) override;

 private:
  // The named query, prepared once and kept between coupons (the rush after a contingency).
  TQuery& consulta(const char* nome, const QString& sql, const QString& banco);
  TContextoNFCe contexto_;
  std::map<std::string, std::unique_ptr<TQuery>> consultas_;
  QString ambiente_;
  bool ambienteLido_ = false;
};

// Lookups of a coupon on the point-of-sale connection.
int obterEmpresaCupom(double idCupom);
QString obterModeloCupom(double idCupom);  // empty without a model
int obterCategoriaCupom(double idCupom);   // 0 without one
QString obterCnpjIntermediadorCategoria(int categoria);
QString obterPerfilCategoriaCupom(int categoria);
TDateTime obterVigenciaNotaTecnicaCupom(const QString& nota, int empresa, const QString& modelo, const QString& ambiente,
                                        double versao);

}  // namespace edoc::tx2
