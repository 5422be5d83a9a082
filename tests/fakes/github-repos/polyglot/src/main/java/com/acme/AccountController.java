package com.acme;

import org.springframework.web.bind.annotation.*;

@RestController
public class AccountController {
    @GetMapping("/accounts/{id}")
    public Account get(@PathVariable long id) { return null; }

    @RequestMapping(method = RequestMethod.POST, value = "/accounts")
    public Account create(@RequestBody Account a) { return a; }

    @RequestMapping("/accounts/export")
    public String export() { return ""; }
}
