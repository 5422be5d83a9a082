package com.acme

import org.springframework.web.bind.annotation.*

@RestController
class InvoiceController {
    @PostMapping("/invoices")
    fun create(@RequestBody invoice: Invoice) = invoice

    @DeleteMapping("/invoices/{id}")
    fun delete(@PathVariable id: Long) {}
}
