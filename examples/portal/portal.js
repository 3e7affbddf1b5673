/* The sample enrolment site's page: finds how it reaches the customer's key,
 * lists the keys, and runs the enrolment as steps a customer can follow,
 * talking to the RA (ra.py) for the random, the certificate and the check of
 * the signature value. Every failure becomes a sentence, its code kept for
 * support. */
(function () {
  "use strict";
  // The key types this bank supports (?types=07,08 to change).
  var TYPES = (new URLSearchParams(location.search).get("types") || "07").split(",");
  var vt = null;
  var $ = function (id) { return document.getElementById(id); };

  // What a customer reads for each code; the code itself is shown beside it.
  var SENTENCES = {
    "-10006": "This site is not allowed to use your security key. If you reached it from your bank's own address, " +
              "ask your bank's support to check the computer's Vartok settings.",
    "-10021": "Your browser cannot reach security keys yet: the Vartok extension is not installed. " +
              "Install the Vartok package for your computer, then reload this page.",
    "-10020": "The Vartok program on this computer did not answer. Reinstall the Vartok package, then reload this page.",
    "-200": "The PIN was not entered or not accepted. Try again, and enter your key's PIN when asked.",
    "no-key": "No security key was found. Plug your key in, then choose \"Look again\".",
    "RA-7": "Your bank could not confirm the signature of your key, so the certificate is not activated. " +
            "Make sure you use the same key you started with, then start again.",
    "RA-6": "This step was already done once. Start again to get a new certificate."
  };
  function sentenceFor(code, fallback) {
    return SENTENCES[String(code)] || fallback || "Something went wrong. Please try again later.";
  }
  function showProblem(code, fallback) {
    var box = $("problem");
    box.textContent = sentenceFor(code, fallback) + " ";
    var c = document.createElement("span");
    c.className = "code";
    c.textContent = "(code " + code + ")";
    box.appendChild(c);
    box.hidden = false;
  }

  // One step: a sentence and its state.
  function step(text) {
    var li = document.createElement("li");
    li.textContent = text;
    var state = document.createElement("span");
    state.className = "state";
    state.textContent = "working…";
    li.appendChild(state);
    $("steps").appendChild(li);
    return {
      ok: function (note) { li.className = "ok"; state.textContent = note || "done"; },
      failed: function () { li.className = "failed"; state.textContent = "failed"; }
    };
  }

  function bank(path, body) {
    return fetch(path, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(body) })
      .then(function (r) {
        return r.json().then(function (answer) {
          if (!r.ok) { var e = new Error(answer.message); e.number = answer.code; throw e; }
          return answer;
        });
      });
  }

  function listKeys() {
    var select = $("key");
    select.innerHTML = "";
    select.disabled = true;
    $("start").disabled = true;
    var found = [];
    var chain = Promise.resolve();
    TYPES.forEach(function (type) {
      chain = chain.then(function () {
        return vt.getMediaID(type).then(function (ids) {
          if (!ids) return;
          return vt.CSPName(type).then(function (csp) {
            ids.split(/\|+/).forEach(function (id) { if (id) found.push({ type: type, id: id, csp: csp }); });
          });
        }, function (e) {
          // A type this computer lacks has no keys; a refused page or a
          // missing host is the customer's problem to hear about.
          if (e && (e.number === -10006 || e.number === -10020 || e.number === -10021)) throw e;
        });
      });
    });
    return chain.then(function () {
      found.forEach(function (k) {
        var o = document.createElement("option");
        o.value = k.type + " " + k.id;
        o.textContent = k.id + " (" + k.csp + ")";
        select.appendChild(o);
      });
      $("problem").hidden = true;
      if (!found.length) { showProblem("no-key"); return; }
      select.disabled = false;
      $("start").disabled = false;
    }, function (e) {
      showProblem(e.number, e.message);
      document.body.setAttribute("data-enrolment", "refused");
    });
  }

  function enrol(event) {
    event.preventDefault();
    var parts = $("key").value.split(" "), type = parts[0], id = parts[1];
    var name = $("name").value.trim();
    if (!name) { $("name").focus(); return; }
    $("steps").innerHTML = "";
    $("problem").hidden = true;
    $("done").hidden = true;
    $("start").disabled = true;
    var enrolment, random, request, current;
    function next(text, call) { return function (v) { current = step(text); return call(v); }; }
    var run = Promise.resolve()
      .then(next("Contacting your bank.", function () { return bank("/api/enrolments", {}); }))
      .then(function (a) { enrolment = a.enrolment; random = a.random; current.ok(); });
    if ($("new-key").checked) {
      run = run.then(next("Setting up your new key with its PIN.", function () {
        return vt.initCardWithMediaID($("pin").value, id, type);
      })).then(function () { current.ok(); });
    }
    run.then(next("Your key makes a new key pair and a certificate request.", function () {
      return vt.CreatePKCS10("CN=" + name.replace(/[,;=+<>#"\\]/g, " "), type, id);
    })).then(function (p10) { request = p10; current.ok(); })
      .then(next("Your bank issues your certificate.", function () {
        return bank("/api/certificate", { enrolment: enrolment, request: request });
      })).then(function (a) { current.ok(); return a; })
      .then(function (a) {
        current = step("Your key stores the certificate.");
        return vt.WritePKCS7(a.pkcs7, type, id).then(function () { current.ok(); return a.certificate; });
      })
      .then(function (cert) {
        current = step("Your key proves to your bank that it holds the key pair.");
        return vt.GetPubKeySignValue(type, random, request, id).then(function (sign) {
          return bank("/api/signature", { enrolment: enrolment, signature: sign });
        }).then(function () { current.ok("confirmed"); return cert; });
      })
      .then(function (cert) {
        var dl = $("certificate");
        dl.innerHTML = "";
        [["Issued to", cert.subject], ["Issued by", cert.issuer], ["Valid from", cert.notBefore],
         ["Valid until", cert.notAfter], ["Serial number", cert.serial]].forEach(function (row) {
          var dt = document.createElement("dt"), dd = document.createElement("dd");
          dt.textContent = row[0];
          dd.textContent = row[1];
          dl.appendChild(dt);
          dl.appendChild(dd);
        });
        $("done").hidden = false;
        $("done-title").focus();
        document.body.setAttribute("data-enrolment", "done");
      })
      .catch(function (e) {
        if (current) current.failed();
        var code = e && e.number !== undefined ? e.number : "?";
        showProblem(code, e && e.message);
        document.body.setAttribute("data-enrolment", "failed");
      })
      .then(function () { $("start").disabled = false; });
  }

  $("done-title").tabIndex = -1;
  $("new-key").addEventListener("change", function () { $("pin-row").hidden = !this.checked; });
  $("refresh").addEventListener("click", function () { if (vt) listKeys(); });
  $("enrol-form").addEventListener("submit", enrol);

  Vartok.connect().then(function (o) {
    vt = o;
    $("reach").textContent = vt.backend === "activex"
      ? "This browser reaches your key through the Vartok control."
      : "This browser reaches your key through the Vartok extension.";
    $("reach").className = "ok-text";
    return listKeys();
  }, function (e) {
    $("reach").textContent = "This browser cannot reach security keys: neither the Vartok extension nor the Vartok control is installed.";
    $("reach").className = "bad-text";
    showProblem(e.number, e.message);
    document.body.setAttribute("data-enrolment", "unreachable");
  }).then(function () {
    document.body.setAttribute("data-ready", "1");
  });
})();
