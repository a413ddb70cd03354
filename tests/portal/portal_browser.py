#!/usr/bin/python3
"""The portal in a real headless Chromium, as a QA manager uses it.

    portal_browser.py BASE_URL OUT_DIR EDITED_REPORT

Signs in, searches fusions, opens a site, downloads its PDF and XLSX,
uploads an edited report to verify, switches the language, draws the
statistics, and opens a site whose ID is markup (no dialog may appear and
the text must be visible). Screenshots go to OUT_DIR. Exits 0 when all
holds, 1 with the reason otherwise.
"""
import os
import shutil
import sys
import tempfile
import time
import urllib.parse

from selenium import webdriver
from selenium.common.exceptions import (NoAlertPresentException, NoSuchElementException,
                                        StaleElementReferenceException)
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions as EC
from selenium.webdriver.support.ui import WebDriverWait

MARKUP_SITE = "<script>alert(1)</script>"


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def wait_for_file(folder, suffix, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        done = [n for n in os.listdir(folder) if n.endswith(suffix)]
        if done:
            path = os.path.join(folder, done[0])
            if os.path.getsize(path) > 0:
                return path
        time.sleep(0.2)
    raise Failure("no %s file was downloaded" % suffix)


def no_dialog(driver):
    try:
        alert = driver.switch_to.alert
        text = alert.text
        alert.dismiss()
        raise Failure("a dialog appeared: %r" % text)
    except NoAlertPresentException:
        pass


def painted_pixels(driver, canvas_id):
    return driver.execute_script(
        """
        const c = document.getElementById(arguments[0]);
        if (!c) { return -1; }
        const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let n = 0;
        for (let i = 3; i < d.length; i += 4) { if (d[i] !== 0) { n++; } }
        return n;
        """,
        canvas_id,
    )


def run(base, out, edited):
    downloads = os.path.join(out, "downloads")
    shutil.rmtree(downloads, ignore_errors=True)
    os.makedirs(downloads)
    profile = tempfile.mkdtemp(prefix="tavelin-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--no-first-run",
                 "--disable-dev-shm-usage", "--window-size=1500,1100",
                 "--user-data-dir=" + profile):
        options.add_argument(flag)
    options.add_experimental_option("prefs", {
        "download.default_directory": downloads,
        "download.prompt_for_download": False,
    })
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    try:
        driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                               {"behavior": "allow", "downloadPath": downloads})
        # A condition may look at the page that a click is just replacing;
        # an element of that old page going stale means "not yet", not a
        # failure.
        wait = WebDriverWait(driver, 20, ignored_exceptions=(NoSuchElementException,
                                                             StaleElementReferenceException))

        # Signing in: the fusions page sends us to the sign-in form first.
        driver.get(base + "/fusions")
        check(driver.current_url.endswith("/login"), "not sent to sign in: " + driver.current_url)
        driver.save_screenshot(os.path.join(out, "00-login.png"))
        driver.find_element(By.NAME, "user").send_keys("qa")
        driver.find_element(By.NAME, "password").send_keys("qa-password")
        driver.find_element(By.ID, "signin").click()
        wait.until(EC.presence_of_element_located((By.ID, "signout")))
        driver.save_screenshot(os.path.join(out, "01-start.png"))

        # Searching fusions: one site, its failed rows marked in words.
        driver.get(base + "/fusions")
        site = driver.find_element(By.NAME, "site")
        site.clear()
        site.send_keys("ŁÓDŹ")
        driver.find_element(By.ID, "search").click()
        wait.until(lambda d: "site=" in d.current_url)
        check(driver.find_element(By.ID, "total").text == "2",
              "ŁÓDŹ should have 2 fusions, has " + driver.find_element(By.ID, "total").text)
        marks = [m.text for m in driver.find_elements(By.CSS_SELECTOR, "tr.failed td.mark")]
        check(marks == ["✗ failed"], "failed rows marked: %r" % marks)
        driver.save_screenshot(os.path.join(out, "02-fusions.png"))

        # Opening the site and downloading its PDF and XLSX.
        driver.find_element(By.CSS_SELECTOR, "table.fusions tbody tr td:nth-child(2) a").click()
        wait.until(EC.presence_of_element_located((By.ID, "site-id")))
        check(driver.find_element(By.ID, "site-id").text == "ŁÓDŹ", "wrong site page")
        driver.save_screenshot(os.path.join(out, "03-site.png"))
        driver.find_element(By.ID, "report-pdf").click()
        pdf = wait_for_file(downloads, ".pdf")
        with open(pdf, "rb") as f:
            check(f.read(5) == b"%PDF-", "the PDF is no PDF")
        driver.find_element(By.ID, "report-xlsx").click()
        xlsx = wait_for_file(downloads, ".xlsx")
        import openpyxl
        book = openpyxl.load_workbook(xlsx)
        sheet = book.worksheets[0]
        check(sheet.freeze_panes == "A8", "the XLSX heading row is not frozen")
        check(sheet.cell(8, 1).value == "ŁÓDŹ" and sheet.cell(10, 1).value is None,
              "the XLSX does not hold the site's two fusions")

        # Verifying an edited report.
        driver.get(base + "/verify")
        driver.find_element(By.ID, "report").send_keys(edited)
        driver.find_element(By.ID, "verify").click()
        result = wait.until(EC.presence_of_element_located((By.ID, "result")))
        check("does not match" in result.text, "verify said: " + result.text)
        archived = [c.text for c in driver.find_elements(By.CSS_SELECTOR, "td.archived")]
        check(archived == ["39.6"], "archived values shown: %r" % archived)
        driver.save_screenshot(os.path.join(out, "04-verify.png"))

        # Switching the language (this user's is English): the same page in
        # Polish.
        driver.find_element(By.ID, "language").click()
        wait.until(lambda d: d.find_element(By.TAG_NAME, "html").get_attribute("lang") == "pl")
        check(driver.find_element(By.TAG_NAME, "h1").text == "Weryfikacja raportu",
              "not Polish: " + driver.find_element(By.TAG_NAME, "h1").text)
        driver.save_screenshot(os.path.join(out, "05-polish.png"))

        # The statistics drawn by Chart.js, served by the portal itself.
        driver.set_window_size(1500, 2000)
        driver.get(base + "/stats?from=2009-01-01&to=2009-06-30")
        wait.until(lambda d: d.find_element(By.ID, "charts").get_attribute("data-drawn") in
                   ("1", "error"))
        check(driver.find_element(By.ID, "charts").get_attribute("data-drawn") == "1",
              "the charts' data did not load")
        for chart in ("perSite", "perOperator", "acceptedShare", "shortTime", "temperature"):
            pixels = painted_pixels(driver, "chart-" + chart)
            check(pixels > 2000, "chart %s has %d painted pixels" % (chart, pixels))
        driver.save_screenshot(os.path.join(out, "06-stats.png"))
        driver.set_window_size(1500, 1100)

        # A site ID that is markup: shown as text, runs nothing.
        driver.get(base + "/fusions?site=" + urllib.parse.quote(MARKUP_SITE))
        time.sleep(0.5)
        no_dialog(driver)
        check(driver.find_element(By.ID, "total").text == "2", "the markup site's fusions")
        check(MARKUP_SITE in driver.find_element(By.TAG_NAME, "table").text,
              "the markup site ID is not shown as text")
        check(MARKUP_SITE in driver.find_element(By.NAME, "site").get_attribute("value"),
              "the filter does not keep the value")
        driver.find_element(By.CSS_SELECTOR, "table.fusions tbody tr td:nth-child(2) a").click()
        wait.until(EC.presence_of_element_located((By.ID, "site-id")))
        no_dialog(driver)
        check(driver.find_element(By.ID, "site-id").text == MARKUP_SITE,
              "the site page does not show the ID as text")
        check(driver.execute_script("return document.scripts.length") == 2,
              "a script element beyond the portal's own two")
        driver.save_screenshot(os.path.join(out, "07-markup-site.png"))

        # On a phone's width the page stays usable: the table scrolls within
        # its own box, the filters wrap.
        driver.set_window_size(412, 915)
        driver.get(base + "/fusions?site=" + urllib.parse.quote("ŁÓDŹ"))
        width = driver.execute_script("return document.documentElement.scrollWidth")
        check(width <= 430, "the page is %d px wide on a phone" % width)
        driver.save_screenshot(os.path.join(out, "09-phone.png"))
        driver.set_window_size(1500, 1100)

        # Signing out ends the session.
        driver.find_element(By.ID, "signout").click()
        wait.until(lambda d: d.current_url.endswith("/login"))
        driver.get(base + "/fusions")
        check(driver.current_url.endswith("/login"), "still signed in after signing out")

        # A visitor verifies the same report: whether it matches and where
        # it differs, never an archived value.
        driver.get(base + "/verify")
        driver.find_element(By.ID, "report").send_keys(edited)
        driver.find_element(By.ID, "verify").click()
        result = wait.until(EC.presence_of_element_located((By.ID, "result")))
        check("niezgodny" in result.text, "the visitor's verify said: " + result.text)
        check(not driver.find_elements(By.CSS_SELECTOR, "td.archived"), "archived cells shown")
        check("39.6" not in driver.page_source, "an archived value reached a visitor")
        driver.save_screenshot(os.path.join(out, "08-visitor-verify.png"))
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


def main():
    base, out, edited = sys.argv[1], sys.argv[2], sys.argv[3]
    os.makedirs(out, exist_ok=True)
    try:
        run(base, out, edited)
    except Failure as e:
        print("portal_browser: " + str(e), file=sys.stderr)
        return 1
    print("portal_browser: every step held; screenshots in " + out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
