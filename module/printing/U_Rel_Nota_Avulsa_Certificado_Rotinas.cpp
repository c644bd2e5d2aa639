// The installation's own certificate and guide routines, registered by name: a transit guide
// of layout 01 and a sanitary certificate of layout 03. Each prints the summary's lines from
// line 10 and the totals block of its layout.
#include "module/framework/U_Utilitarios.h"
#include "module/printing/U_RDprint.h"
#include "module/printing/U_Rel_Nota_Avulsa_Certificado.h"
#include "module/printing/U_Rel_Nota_Avulsa_Certificado_Rotinas_p.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/StdCtrls.h"

namespace {

void LinhasRelNotaAvulsaCertificadoRotinas(TF_Rel_Nota_Avulsa_Certificado_Inspecao& f) {
  TQuery& q = *f.Q_Relatorio;
  f.Total_Quantidade = 0;
  f.Total_Peso = 0;
  f.LinIni = 10;
  f.Lin = f.LinIni;
  for (q.First(); !q.Eof(); q.Next()) {
    f.VerificaDiversos();
    const double quantidade = q.FieldByName(QStringLiteral("QUANTIDADE"))->AsFloat();
    const double peso = q.FieldByName(QStringLiteral("PESO"))->AsFloat();
    f.RDprint1->ImpF(f.Lin, f.Col + 5, q.FieldByName(QStringLiteral("DESCRICAO"))->AsString(), TRDprint::comp17);
    f.RDprint1->ImpF(f.Lin, f.Col + 60, q.FieldByName(QStringLiteral("NATUREZA_VOLUME"))->AsString(), TRDprint::comp17);
    f.RDprint1->ImpF(f.Lin, f.Col + 76, EspacosEsquerda(FormatFloat(QStringLiteral(",0.000"), peso), 15), TRDprint::comp17);
    f.RDprint1->ImpF(f.Lin, f.Col + 97, EspacosEsquerda(FormatFloat(QStringLiteral(",0.00"), quantidade), 10), TRDprint::comp17);
    f.Total_Quantidade += quantidade;
    f.Total_Peso += peso;
    ++f.Lin;
  }
  // The loop left the query at its end; it goes back to the first row because the totals operation
  // runs next on the same query.
  q.First();
  const QString obs = TF_Rel_Nota_Avulsa_Certificado_Inspecao::RemoveChar(f.Memo1->Lines()->Text());
  if (!obs.isEmpty()) f.RDprint1->ImpF(f.Lin + 1, f.Col + 5, obs, TRDprint::comp17);
}

}  // namespace

namespace printing {

// Writes into the caller's map, replacing an entry already under the same name. The keys are
// compared with their case.
void RegistraRotinasInstalacao(std::map<QString, TRotinaCertificado>& rotinas) {
  rotinas[QStringLiteral("ImprimeGuiaTransito01")] = [](TF_Rel_Nota_Avulsa_Certificado_Inspecao& f) {
    // Must come before the totals operation, since it resets and then fills the sums.
    LinhasRelNotaAvulsaCertificadoRotinas(f);
    f.ImprimeTotaisGuiaTransitoA();
  };
  rotinas[QStringLiteral("ImprimeCertificadoSanitario03")] = [](TF_Rel_Nota_Avulsa_Certificado_Inspecao& f) {
    LinhasRelNotaAvulsaCertificadoRotinas(f);
    f.ImprimeTotaisCertificadoSanitario();
  };
}

}  // namespace printing
